// The converter's channels. A pushed packet only waits in its channel's queue; it is decoded when
// a frame at or after its time is made. Channels are independent of each other, so a frame's
// channels are decoded side by side on a small crew of threads, and each channel's job also makes
// its new picture ready to be drawn: its alpha, and its scaling to its tile. Everything else
// happens on the source's thread.
#pragma once

#include <map>
#include <vector>

#include "foundation/log.h"
#include "foundation/work_crew.h"
#include "video/compose/channel.h"
#include "video/compose/compose_context.h"
#include "video/compose/video_convert.h"

namespace qTarnel {

class channel_set_t : no_copy {
 public:
  explicit channel_set_t(compose_context_t& context) : context_(context) {}

  // Null for a channel that has sent nothing.
  mc_channel_t* Find(int32_t id);
  // The channel whose decoder makes the frames of the empty layout.
  mc_channel_t& EmptyLayoutChannel();

  result_t PushPacket(const media_packet_t& packet);
  // A packet that fails is logged and leaves its channel without a picture.
  // Every packet of a time before `all_given_before` has been pushed: the source hands on its
  // records in the order of their times.
  void DecodeDuePackets(int64_t time, int64_t all_given_before = INT64_MIN);
  // When channels have come since the last call, frees the shared screens that are long over.
  void ExpireIdleChannels(int64_t time, int32_t keep);
  // Whatever a stream brings later goes after what it holds back.
  void LetOutHeldPictures();
  bool HoldsPictureDueBy(int64_t time) const;
  void Reset(ResetKind kind);

 private:
  struct decode_failure_t {
    result_t result;
    qpkResult answer;  // of the codec module
    int64_t last_time;
    uint32_t last_type;
    uint32_t flags;
  };

  // One channel's share of the decoding. What the decoding of one channel after another would
  // leave in the shared state waits here, until `Conclude` hands it on in the channels' order.
  struct decode_job_t {
    mc_channel_t* channel;
    int64_t time = INT64_MAX;  // of the frame: pictures due later wait in the decoder
    int64_t all_given_before = INT64_MIN;
    size_t due = 0;      // packets at the queue's front that are due by `time`
    bool share_pending;  // as the set's flag stood when the decoding began
    bool took_first_share = false;
    codec_status_t status;  // the module's answer to the channel's last call
    std::vector<decode_failure_t> failures;
  };

  result_t KeepCursor(const media_packet_t& packet);
  result_t Enqueue(const media_packet_t& packet, int32_t id);
  decode_job_t MakeJob(mc_channel_t& channel, int64_t time, int64_t all_given_before,
                       size_t due) const;
  // These two touch nothing that another channel's job touches.
  result_t DecodeChannelQueue(decode_job_t& job);
  result_t NoteFailure(decode_job_t& job, result_t result);
  void PreparePicture(const decode_job_t& job) const;
  void Conclude(decode_job_t& job);

  // channel_decoding.cpp; each touches only the job's channel and the job.
  result_t DecodePacket(decode_job_t& job, const media_packet_t& packet);
  result_t DecodeAvatar(decode_job_t& job, const media_packet_t& packet);
  result_t DecodeVideo(decode_job_t& job, const media_packet_t& packet);
  result_t EnsureDecoder(decode_job_t& job, const decoder_setup_t& setup);
  bool IsChannelTileFlagged(int32_t id) const;
  void NoteDecoded(decode_job_t& job, const media_packet_t& packet);
  // A stream with B-frames holds back pictures for display order.
  static bool HoldsPictureDue(const mc_channel_t& channel, int64_t time);
  result_t ShowHeldPicture(decode_job_t& job);

  // Decoders beside the source's thread, which decodes its share too.
  static constexpr int32_t kMostDecodeHelpers = 6;

  compose_context_t& context_;
  std::map<int32_t, mc_channel_t> channels_;
  bool has_new_channels_ = false;
  bool first_share_pending_ = true;
  log_throttle_t decode_failures_;
  std::vector<decode_job_t> jobs_;  // of the frame being decoded; kept for its capacity
  work_crew_t crew_{work_crew_t::SpareCores(kMostDecodeHelpers)};
};

}  // namespace qTarnel
