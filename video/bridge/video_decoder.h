// Decodes one recorded channel through the codec module and, for a shared screen, transcodes it.
// Used by one thread at a time; the table outlives it.
#pragma once

#include <span>

#include "video/bridge/buffer_pool.h"
#include "video/bridge/codec_owner.h"
#include "video/bridge/coded_frame.h"
#include "video/bridge/layer_schedule.h"
#include "video/bridge/qpk_lib.h"
#include "video/picture/picture.h"

namespace qTarnel {

struct decoder_setup_t {
  uint32_t media_type = QTN_MEDIA_H264;  // or QTN_MEDIA_SHARE
  uint32_t flags = 0;                    // any flag rules out transcoding and linking
  extent_t size;                         // of the canvas
  extent_t size_hint;                    // the part of the canvas that the picture may take
  bool two_layer = false;                // only with QTN_MEDIA_H264
};

// A failure to fetch has Kind::kFetchFailed plus this value.
enum class FetchMode : uint16_t {
  kNewPicture = 0,
  kSamePicture = 2,
  kEmpty = 3,  // a black key frame
};

enum class KeyFrame : bool { kIfDue, kNow };

class qtnCVideoDec : public codec_owner_t {
 public:
  explicit qtnCVideoDec(const qpk_lib_t& lib) : codec_owner_t(Kind::kDecoderFailed), lib_(lib) {}
  ~qtnCVideoDec() override { Uninit(); }

  result_t Init(const decoder_setup_t& setup);
  void Uninit();
  const decoder_setup_t& Setup() const { return setup_; }

  // Makes the newest picture given out the slot's colour picture, and attaches the slot's
  // information block. The pixels may be written, and live until the next call that gives a
  // picture, `Init` or `Uninit`. A two-layer stream gives its last whole frame, and no picture
  // before its first.
  //
  // A stream with B-frames gives its pictures out in display order, each with a packet time that
  // waits, once that time is no later than `show_until`: its own where the host stamped the times
  // its pictures were taken, and as many packets later as the stream reorders where it stamped
  // them in the order it sent them.
  result_t Decode(const media_packet_t& packet, overlay_slot_t& slot,
                  int64_t show_until = INT64_MAX);
  // The last packet had a layer header.
  bool WasLayerData() const { return was_layer_data_; }

  // A picture due by then waits: it may need packets that are not due yet before it can leave.
  bool HoldsPictureDue(int64_t time) const {
    return waiting_.count > 0 && waiting_.next_time <= time;
  }
  // Gives out the waiting pictures that are due, as `Decode` does, now that every packet of a time
  // before `all_given_before` has been decoded. Leaves the slot as it is when none is given out,
  // and says so.
  result_t ShowDue(int64_t time, int64_t all_given_before, overlay_slot_t& slot, bool& shown);
  // Nothing that the stream brings later goes before the pictures that wait, as at its end.
  void Flush();

  // Names this stream to an encoder.
  result_t GetLinkValue(uint64_t& value);

  // Transcoding needs QTN_MEDIA_SHARE, no flags and a canvas size.

  // Where on the canvas the picture goes from now on.
  result_t SetPicturePlace(const rect_t& place);
  // The colour pictures of the first 49 slots, described as qpkOverlayList says, for the next
  // frame.
  result_t SetOverlayPictures(std::span<const overlay_slot_t> slots, qpkOverlayMode mode);
  // Writes a frame's NAL units, with 4-byte lengths, into `frame.data`, which is empty after a
  // failure. The frame after a failure is a key frame.
  result_t FetchNalUnits(media_packet_t& frame, FetchMode mode, KeyFrame key = KeyFrame::kIfDue);

 private:
  static constexpr int32_t kLayerPoolLimit = 2;

  // A single-layer stream has only the base layer.
  struct layer_t {
    explicit layer_t(int32_t pool_growth) : pool(kLayerPoolLimit, pool_growth) {}

    qpkCNativeCallBack pool;
    module_ptr_t<qpkIDecoder> decoder;
    overlay_slot_t picture;  // the last of a two-layer stream
  };

  result_t CreateDecoders(const decoder_setup_t& setup);
  result_t Configure(const decoder_setup_t& setup);
  qpkResult Initialize(layer_t& layer, qpkDecoderMode mode);
  result_t DecodeWith(layer_t& layer, uint16_t site, bytes_t bytes, overlay_slot_t& slot,
                      const qpkPacketInfo& packet_info = {});
  result_t Show(const qpkShowRequest& request, overlay_slot_t& slot);
  template <typename Give>
  result_t Receive(layer_t& layer, uint16_t site, overlay_slot_t& slot, Give&& give);
  void NoteWaiting();

  // layered_decoding.cpp
  result_t DecodeLayered(const media_packet_t& packet, overlay_slot_t& slot);
  result_t DecodeLayer(const qpkLayerInfo& info, int64_t time);
  result_t ComposeIfDue(const qpkLayerInfo& info, int64_t time);
  result_t ComposeAlone(uint16_t site, const picture_holder_t& picture);
  result_t Compose(uint16_t site);
  void ResetLayers();

  const qpk_lib_t& lib_;
  decoder_setup_t setup_;
  qpkCNativeCallBack composition_pool_{/*limit=*/1, /*growth=*/1};
  layer_t base_{/*pool_growth=*/2};
  layer_t upper_{/*pool_growth=*/1};
  layer_schedule_t schedule_;
  qpkLayerComposition composition_{};
  bool was_layer_data_ = false;
  qpkWaitingPictures waiting_ = {};  // in the base layer's decoder
  bool frame_lost_ = false;  // what the next transcoded frame would build on never reached the file
};

}  // namespace qTarnel
