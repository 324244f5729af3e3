// Turns composed pictures into H.264 frames: at once, or on a thread of its own through a ring of
// slots while the next pictures are composed. Only the source's thread calls it, and the output
// sink is called on that thread too: when a slot is needed again, and by `Flush`.
#pragma once

#include <array>

#include "foundation/thread.h"
#include "tarnel/callbacks.h"
#include "video/bridge/video_encoders.h"
#include "video/compose/video_convert.h"

namespace qTarnel {

class frame_encoder_t final : runable_if, no_copy {
 public:
  explicit frame_encoder_t(const qpk_lib_t& lib) : lib_(lib) {}
  ~frame_encoder_t() override { Reset(); }

  void SetSink(qtnIMsgCallBack& sink) { sink_ = &sink; }

  // Shares the picture, which must not be written again, until its frame is delivered. After a
  // failure, as without a sink, nothing is queued.
  result_t EncodeFrameAsync(const encode_params_t& request, const picture_holder_t& picture,
                            int64_t output_time);
  // Flushes first, which keeps the frames in order.
  result_t EncodeFrameSync(encode_params_t request, const picture_holder_t& picture,
                           media_packet_t& frame, frame_info_t& info);
  // Of the last `EncodeFrameSync`.
  const codec_status_t& Status() const { return status_; }

  void Flush();
  // Flushes, and makes the next frame the first of a new stream.
  void EndStream();
  // The same, but drops the frames in the slots.
  void Reset();

 private:
  static constexpr int64_t kSlots = 4;

  // The encoder thread's from when it is queued until it is encoded.
  struct mc_frame_slot_t {
    encode_params_t request;
    picture_holder_t picture;
    aligned_block_t room;
    size_t room_size = 0;
    encoded_frame_msg_t encoded;
  };

  // Frames are numbered, and take the slots in turn.
  mc_frame_slot_t& SlotOf(int64_t frame) { return slots_[frame % kSlots]; }
  result_t OpenEncoder(encode_params_t& request);
  result_t EnsureFrameBuffer(mc_frame_slot_t& slot);
  void DeliverOldest();

  void Run() override { EncodeLoop(); }
  void EncodeLoop();
  result_t EncodeSlot(mc_frame_slot_t& slot);

  const qpk_lib_t& lib_;
  qtnIMsgCallBack* sink_ = nullptr;
  std::optional<qtnCVideoEncMc> encoder_;  // the encoder thread's while a slot is queued
  codec_status_t status_;
  std::array<mc_frame_slot_t, kSlots> slots_;
  int64_t delivered_ = 0;

  std::mutex lock_;  // guards the three below; the source's thread alone writes queued_ and stop_
  int64_t queued_ = 0;
  int64_t encoded_ = 0;
  bool stop_ = false;
  std::condition_variable changed_;
  runable_t thread_{*this};
};

}  // namespace qTarnel
