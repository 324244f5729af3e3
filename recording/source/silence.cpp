#include "recording/source/silence.h"

#include "pipeline/pcm_format.h"
#include "recording/format/record_reader.h"
#include "recording/source/source_base.h"

namespace qTarnel {

bool IsMixedSound(const sample_if& sample) {
  return sample.GetMediaType().IsAudio() && sample.GetInfo().channel == kMeetingAudioChannel;
}

result_t silence_t::Adopt(sample_if& packet) {
  const writable_bytes_t side = packet.SideBytes();
  if (IsReady() && std::ranges::equal(side, sample_.SideBytes())) return kOk;
  QTN_RETURN_IF_FAILED(sample_.CopyFrom(packet));
  sample_.SetFlags(kSampleSilence);
  format_ = PcmFormatOf(LoadPrefix<audio_side_info_t>(side));
  frames_carried_ = 0;
  return kOk;
}

void silence_t::AdoptFirstIn(const std::string& media_path) {
  result_t result = kOk;
  record_file_t file(media_path, result);
  if (Failed(result)) return;
  record_reader_t reader(file);
  // Damage that the reader cannot get past ends the search, as it ends the conversion's reading.
  for (int64_t position = -1; file.Position() > position && file.Position() < file.End();) {
    position = file.Position();
    sample_t* sample = nullptr;
    reader.ReadRecord(sample);
    if (sample != nullptr && IsMixedSound(*sample)) {
      Adopt(*sample);
      return;
    }
  }
}

result_t silence_t::SetPackets(int64_t time, int64_t count) {
  const int64_t hundredths = frames_carried_ + count * format_.sample_rate;
  const int64_t length = hundredths / kPacketsPerSecond * format_.BytesPerFrame();
  // Only a side information of far more channels than any encoder takes asks for this much.
  if (length > UINT32_MAX) return Result(0x138, Kind::kBadSize);
  frames_carried_ = hundredths % kPacketsPerSecond;
  sample_.SetTimes({time, count});
  return sample_.SetLength(static_cast<uint32_t>(length));
}

sample_t& silence_t::PacketAt(int64_t time) {
  // A packet's worth always fits.
  SetPackets(time, 1);
  return sample_;
}

}  // namespace qTarnel
