// A decoder's transcoding: draws its picture and the caller's overlays on a canvas, and encodes it.
#pragma once

#include "codec/h264/stream_encoder.h"
#include "codec/pixels/painting.h"
#include "qpk/decoder.h"

namespace qpk {

class transcoder_t {
 public:
  // Takes no memory until the first fetch: most decoders never transcode.
  explicit transcoder_t(const qpkCanvas& canvas);

  status_t SetPicturePlace(const qtnRect& place);
  status_t SetOverlays(const qpkOverlayList& list);
  // `picture` may be null; `number` changes whenever the picture does.
  status_t Fetch(const image_t* picture, uint32_t number, const qpkFetch& fetch);
  status_t FetchEmpty(const qpkFetch& fetch);

 private:
  enum Level { kTiles, kCursor, kTimeStamp, kLevels };

  struct placed_overlay_t {
    overlay_t pixels;
    qtnRect place;
  };
  using overlays_t = std::array<std::vector<placed_overlay_t>, kLevels>;

  // All that decides what a frame shows.
  struct scene_t {
    uint32_t picture_number = 0;
    qtnRect picture_place = {};
    std::vector<uint8_t> overlays;  // their places and pixels

    friend bool operator==(const scene_t&, const scene_t&) = default;
  };

  static std::optional<Level> LevelOf(uint32_t mode);
  status_t AddOverlay(qpkPicture picture, std::vector<placed_overlay_t>& level) const;
  status_t MakeFrame(const image_t* picture, uint32_t number, const qpkFetch& fetch);
  qtnRect PicturePlace(qpkSize picture) const;
  void DescribeScene(const image_t* picture, uint32_t number);
  status_t EncodeScene(const image_t* picture);
  const image_t& DrawScene(const image_t* picture);
  status_t MakeEmptyFrames();

  qpkSize size_;
  qpkSize picture_area_;
  std::optional<qtnRect> picture_place_;
  overlays_t overlays_;
  bool tiles_forced_ = false;

  scene_t scene_;
  scene_t encoded_scene_;
  scaler_t scaler_;
  image_buffer_t canvas_;
  stream_encoder_t encoder_;
  coded_frame_t frame_;

  // Two, given in turn, because key frames in a row must differ in their id.
  std::vector<coded_frame_t> empty_frames_;
  size_t empty_frames_given_ = 0;
};

}  // namespace qpk
