// The converter's channels. A pushed packet only waits in its channel's queue; it is decoded when
// a frame at or after its time is made.
#pragma once

#include <map>

#include "foundation/log.h"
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
  void DecodeDuePackets(int64_t time);
  // When channels have come since the last call, frees the shared screens that are long over.
  void ExpireIdleChannels(int64_t time, int32_t keep);
  void Reset(ResetKind kind);

 private:
  result_t KeepCursor(const media_packet_t& packet);
  result_t Enqueue(const media_packet_t& packet, int32_t id);
  result_t DecodeChannelQueue(mc_channel_t& channel, int64_t time);

  // channel_decoding.cpp
  result_t DecodePacket(mc_channel_t& channel, const media_packet_t& packet);
  result_t DecodeAvatar(mc_channel_t& channel, const media_packet_t& packet);
  result_t DecodeVideo(mc_channel_t& channel, const media_packet_t& packet);
  result_t EnsureDecoder(mc_channel_t& channel, const decoder_setup_t& setup);
  bool IsChannelTileFlagged(int32_t id) const;
  void NoteDecoded(mc_channel_t& channel, const media_packet_t& packet);

  compose_context_t& context_;
  std::map<int32_t, mc_channel_t> channels_;
  bool has_new_channels_ = false;
  bool first_share_pending_ = true;
  log_throttle_t decode_failures_;
};

}  // namespace qTarnel
