// What the two sources of a conversion's main pass share. They read the media file through a
// borrowed reader set, in the order of the records' times, keep its index at the place they have
// reached, and have one output port for audio and one for everything else.
#pragma once

#include <optional>

#include "recording/index/record_reader_set.h"
#include "recording/source/source_base.h"
#include "recording/source/time_order.h"

namespace qTarnel {

class media_source_t : public source_base_t {
 public:
  result_t SetParam(uint32_t id, void* value) override;

 protected:
  using source_base_t::source_base_t;

  result_t Open() override;
  const record_file_t* File() const override;
  bool IsReadToEnd() const override { return source_base_t::IsReadToEnd() && order_->IsEmpty(); }
  result_t ReadNext(sample_t*& sample) override { return order_->ReadNext(sample); }
  void BeginOutput() override;
  result_t FinishOutput() override;
  void AbortOutput() override { Broadcast(QTN_MSG_ABORT, nullptr); }

  record_index_t& Index() { return readers_->Index(); }
  int64_t SteadyTime() const { return order_->SteadyTime(); }
  const time_order_t& Order() const { return *order_; }
  // Has the muxers finish their files and open the next.
  result_t BeginFile(uint32_t* payload);
  bool HasBegunFile() const { return has_begun_file_; }

  result_t DeliverSample(sample_t& sample);
  // Makes the segment at this time the current one, searching from the one numbered `index`.
  void SelectSegmentAt(int64_t time, int32_t index);
  result_t SetLayoutAt(int64_t time);
  // Asks the video transcoder for the frame of this time.
  void SendTick(int64_t time);

 private:
  record_reader_set_t* readers_ = nullptr;
  std::optional<time_order_t> order_;  // over `readers_`
  qtnINodePort* audio_port_ = nullptr;
  qtnINodePort* video_port_ = nullptr;
  bool has_begun_file_ = false;
  log_throttle_t layout_throttle_;
  log_throttle_t tick_throttle_;
};

}  // namespace qTarnel
