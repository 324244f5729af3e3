/*
 * Adds samples to the media of one track, reads that media back from a saved movie and writes it
 * out again. A sample goes into the tables first and lengthens the header's duration only once
 * they accept it. Parsing keeps the header and the tables; the handler comes from the constructor,
 * and the boxes that depend on it are made afresh on writing.
 */
#include "mp4/box/media_box.h"

namespace qTarnel {

result_t CMp4MediaInfoBox::Parse(bytes_t body) {
  return ForEachBox(body, Result(0x79, Kind::kBoxTooLarge), [this](const box_view_t& child) {
    switch (child.type) {
      case FourCc("stbl"):
        return tables_.Parse(child.body);
      case FourCc("vmhd"):
      case FourCc("smhd"):
      case FourCc("hmhd"):
      case FourCc("dinf"):
        return kOk;
      default:
        return Result(0x88, Kind::kBadBox);
    }
  });
}

void CMp4MediaInfoBox::WriteBody(box_writer_t& out) const {
  if (handler_ == Handler::kVideo) {
    CMp4VideoMediaHeaderBox().Write(out);
  } else {
    CMp4SoundMediaHeaderBox().Write(out);
  }
  CMp4DataInfoBox().Write(out);
  tables_.Write(out);
}

uint64_t CMp4MediaBox::DurationIn(uint32_t timescale) const {
  const media_time_t& length = header_.Length();
  // Multiplying first keeps the fraction: 45000 units at 90000 per second, asked for at 1000, give
  // 45000 * 1000 / 90000 = 500.
  return length.timescale != 0 ? length.duration * timescale / length.timescale : 0;
}

result_t CMp4MediaBox::AddSample(CMp4Sample sample) {
  if (handler_ == Handler::kSound) {
    if (sample.sample_rate == 0) return Result(0x27, Kind::kBadArgument);
    // Replaces the duration that the form supplied. At a media timescale of 48000, a frame of
    // 24000 Hz sound lasts 48000 * 1024 / 24000 = 2048 units.
    sample.duration = header_.Length().timescale * kAacFrameLength / sample.sample_rate;
  }
  QTN_RETURN_IF_FAILED(Tables().AddSample(sample));
  header_.Extend(sample.duration);
  return kOk;
}

result_t CMp4MediaBox::Parse(bytes_t body) {
  return ForEachBox(body, Result(0x60, Kind::kBoxTooLarge), [this](const box_view_t& child) {
    if (child.type == FourCc("mdhd")) return header_.Parse(child.body);
    if (child.type == FourCc("minf")) return info_.Parse(child.body);
    return child.type == FourCc("hdlr") ? kOk : Result(0x72, Kind::kBadBox);
  });
}

void CMp4MediaBox::WriteBody(box_writer_t& out) const {
  header_.Write(out);
  CMp4HandlerBox(handler_).Write(out);
  info_.Write(out);
}

}  // namespace qTarnel
