// The boxes that hold a few plain facts about the file, the movie or a track.
#pragma once

#include "foundation/geometry.h"
#include "mp4/box/box.h"

namespace qTarnel {

// Seconds since 1904, or a fixed time when QTN_USE_FIXED_TIMESTAMP begins with "1".
uint64_t Mp4Clock();

// So many ticks, of which `timescale` make a second.
struct media_time_t {
  uint32_t timescale = 0;
  uint64_t duration = 0;
};

class CMp4FileTypeBox final : public CMp4Box {
 public:
  CMp4FileTypeBox() : CMp4Box("ftyp") {}

 private:
  void WriteBody(box_writer_t& out) const override;
};

// Only its header: the media goes straight into the file.
struct CMp4MediaDataBox {
  static constexpr int64_t kHeaderSize = 16;

  static std::vector<uint8_t> Header(uint64_t media_size);
};

class CMp4MovieHeaderBox final : public CMp4FullBox {
 public:
  CMp4MovieHeaderBox(media_time_t length, uint32_t next_track_id)
      : CMp4FullBox("mvhd"), length_(length), next_track_id_(next_track_id) {}

 private:
  void WriteFields(box_writer_t& out) const override;

  media_time_t length_;
  uint32_t next_track_id_;
};

class CMp4TrackHeaderBox final : public CMp4FullBox {
 public:
  CMp4TrackHeaderBox(Handler handler, uint32_t track_id);

  uint32_t TrackId() const { return track_id_; }
  // In the movie's timescale.
  void SetDuration(uint64_t duration) { duration_ = duration; }
  void SetPictureSize(extent_t size) { picture_size_ = size; }
  result_t Parse(bytes_t body);

 private:
  void WriteFields(box_writer_t& out) const override;

  Handler handler_;
  uint32_t track_id_;
  uint64_t duration_ = 0;
  extent_t picture_size_;
};

class CMp4MediaHeaderBox final : public CMp4FullBox {
 public:
  CMp4MediaHeaderBox() : CMp4FullBox("mdhd") {}

  const media_time_t& Length() const { return length_; }
  void SetTimescale(uint32_t timescale) { length_.timescale = timescale; }
  void Extend(uint32_t duration) { length_.duration += duration; }
  result_t Parse(bytes_t body);

 private:
  void WriteFields(box_writer_t& out) const override;

  media_time_t length_;
};

class CMp4HandlerBox final : public CMp4FullBox {
 public:
  explicit CMp4HandlerBox(Handler handler) : CMp4FullBox("hdlr"), handler_(handler) {}

  // Any four characters, for all a file may say.
  static std::optional<Handler> ReadHandler(bytes_t body);

 private:
  void WriteFields(box_writer_t& out) const override;

  Handler handler_;
};

class CMp4VideoMediaHeaderBox final : public CMp4FullBox {
 public:
  CMp4VideoMediaHeaderBox();

 private:
  void WriteFields(box_writer_t& out) const override;
};

class CMp4SoundMediaHeaderBox final : public CMp4FullBox {
 public:
  CMp4SoundMediaHeaderBox() : CMp4FullBox("smhd") {}

 private:
  void WriteFields(box_writer_t& out) const override;
};

// Says that the media is in this very file.
class CMp4DataInfoBox final : public CMp4Box {
 public:
  CMp4DataInfoBox() : CMp4Box("dinf") {}

 private:
  void WriteBody(box_writer_t& out) const override;
};

}  // namespace qTarnel
