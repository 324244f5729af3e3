/*
 * Numbers the composed pictures and passes them through a ring of four slots to an encoder thread,
 * while the source's thread hands the results to the sink in the same order. The count delivered_
 * never passes encoded_, nor encoded_ queued_. Raising queued_ gives a slot to the encoder thread,
 * and raising encoded_ gives it back. A synchronous frame first empties the ring, then uses the
 * same encoder.
 */
#include "video/compose/frame_encoder.h"

namespace qTarnel {
namespace {

frame_info_t InfoOf(const media_packet_t& frame, extent_t size) {
  return {FrameInfoOf(frame).key_frame == 1 ? FrameKind::kKeyFrame : FrameKind::kPlain, size};
}

}  // namespace

result_t frame_encoder_t::EncodeFrameAsync(const encode_params_t& request,
                                           const picture_holder_t& picture, int64_t output_time) {
  if (sink_ == nullptr) return Result(0xD79, Kind::kNullPointer);
  // Frame 7 needs slot 3, so with frames 3 to 6 in the ring, frame 3 is waited for and delivered
  // first.
  if (queued_ - delivered_ == kSlots) DeliverOldest();

  mc_frame_slot_t& slot = SlotOf(queued_);
  slot.request = request;
  // Whatever can fail comes before queued_ is raised. The encoder must be open by then, as the
  // thread uses it without testing.
  QTN_RETURN_IF_FAILED(EnsureFrameBuffer(slot));
  QTN_RETURN_IF_FAILED(OpenEncoder(slot.request));
  QTN_RETURN_IF_FAILED(thread_.Start());
  slot.picture = picture;
  slot.encoded.frame.output_time = output_time;

  const std::lock_guard lock(lock_);
  ++queued_;
  changed_.notify_one();
  return kOk;
}

result_t frame_encoder_t::EncodeFrameSync(encode_params_t request, const picture_holder_t& picture,
                                          media_packet_t& frame, frame_info_t& info) {
  Flush();
  result_t result = OpenEncoder(request);
  if (Succeeded(result)) result = encoder_->Encode(request, picture, frame);
  if (encoder_) status_ = encoder_->Status();
  info = InfoOf(frame, request.size);
  return result;
}

void frame_encoder_t::Flush() {
  while (delivered_ < queued_) DeliverOldest();
}

void frame_encoder_t::EndStream() {
  Flush();
  encoder_.reset();
}

void frame_encoder_t::Reset() {
  {
    const std::lock_guard lock(lock_);
    stop_ = true;
    changed_.notify_one();
  }
  // The thread finishes the frame in hand, then stops. Only after the join may the counters be set
  // without the lock.
  thread_.Join();
  stop_ = false;
  queued_ = encoded_ = delivered_ = 0;
  for (mc_frame_slot_t& slot : slots_) slot.picture = {};
  encoder_.reset();
}

result_t frame_encoder_t::OpenEncoder(encode_params_t& request) {
  if (encoder_) return kOk;
  request.refresh = false;  // a new encoder has no last picture to repeat
  return encoder_.emplace(lib_).Init();
}

// A byte for each pixel.
result_t frame_encoder_t::EnsureFrameBuffer(mc_frame_slot_t& slot) {
  const auto needed = static_cast<size_t>(Area(slot.request.size));
  // The room only grows: after a 1280x720 frame, a 640x360 one reuses the 921600 bytes.
  if (slot.room_size < needed) {
    slot.room = AlignedAlloc(static_cast<int64_t>(needed));
    slot.room_size = slot.room != nullptr ? needed : 0;
  }
  return slot.room != nullptr ? kOk : Result(0xD55, Kind::kOutOfMemory);
}

// Needs a queued frame, or the wait would never end.
void frame_encoder_t::DeliverOldest() {
  {
    std::unique_lock lock(lock_);
    changed_.wait(lock, [this] { return encoded_ > delivered_; });
  }
  mc_frame_slot_t& slot = SlotOf(delivered_++);
  slot.picture = {};
  sink_->OnMsg(QTN_MSG_ENCODED_FRAME, &slot.encoded);
}

void frame_encoder_t::EncodeLoop() {
  std::unique_lock lock(lock_);
  while (true) {
    changed_.wait(lock, [this] { return stop_ || encoded_ < queued_; });
    if (stop_) return;
    mc_frame_slot_t& slot = SlotOf(encoded_);
    lock.unlock();
    slot.encoded.result = Guarded([&] { return EncodeSlot(slot); });
    // A failed frame still counts as encoded, without data, so that DeliverOldest isn't left
    // waiting.
    if (Failed(slot.encoded.result)) slot.encoded.frame.data = {};
    lock.lock();
    ++encoded_;
    changed_.notify_one();
  }
}

result_t frame_encoder_t::EncodeSlot(mc_frame_slot_t& slot) {
  media_packet_t& frame = slot.encoded.frame;
  frame.data = {slot.room.get(), slot.room_size};
  const result_t result = encoder_->Encode(slot.request, slot.picture, frame);
  slot.encoded.info = InfoOf(frame, slot.request.size);
  slot.encoded.message = encoder_->Status().message;
  frame.side_info = {};  // the module's, and gone with the next frame
  return result;
}

}  // namespace qTarnel
