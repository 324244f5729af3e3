// From one packet to its channel's picture.
#include <algorithm>

#include "pipeline/sample.h"
#include "video/compose/channel_set.h"

namespace qTarnel {
namespace {

constexpr uint32_t kQuarterTurn = 90;

bool HasStartCode(bytes_t data) {
  using namespace std::string_view_literals;
  // The `sv` suffix keeps the leading zeros. A plain C string would end at the first one, and its
  // empty prefix would match any data.
  return AsText(data).starts_with("\0\0\1"sv) || AsText(data).starts_with("\0\0\0\1"sv);
}

// How a packet is to be decoded. A shared screen's may call for a camera's decoder.
struct stream_format_t {
  uint32_t type;
  bool two_layer = false;
  bool screen_as_camera = false;
};

stream_format_t FormatOf(const media_packet_t& packet) {
  if (packet.media_type.mask != QTN_MEDIA_SHARE) return {packet.media_type.mask};
  const uint32_t flags = packet.VideoSide().flags;
  // The order decides: a share flagged both two-layer and as-camera is decoded as two-layer.
  if ((flags & QTN_VIDEO_TWO_LAYER) != 0) return {.type = QTN_MEDIA_H264, .two_layer = true};
  if ((flags & QTN_VIDEO_AS_CAMERA) != 0 || !HasStartCode(packet.data)) {
    return {.type = QTN_MEDIA_H264, .screen_as_camera = true};
  }
  return {QTN_MEDIA_SHARE};
}

bool Serves(const decoder_setup_t& have, const decoder_setup_t& want) {
  // The size hint is left out, so a change of the share area alone keeps the decoder.
  return have.size == want.size && have.media_type == want.media_type &&
         have.two_layer == want.two_layer && have.flags == want.flags;
}

qpkRotation RotationOf(const video_side_info_t& side) {
  // 180 gives 2 turns, which is cast straight to the enum, so the bound must hold first. 100
  // leaves a remainder of 10 and counts as no rotation.
  const uint32_t turns = side.rotation / kQuarterTurn;
  const bool valid = side.rotation % kQuarterTurn == 0 && turns <= QPK_ROTATION_270;
  return valid ? static_cast<qpkRotation>(turns) : QPK_ROTATION_0;
}

extent_t SourceSizeOf(const video_side_info_t& side) {
  const extent_t size = {side.source_width, side.source_height};
  return side.extension_size >= QTN_VIDEO_EXTENSION_SIZE && IsPictureSize(size) ? size : extent_t{};
}

// The stream was joined in the middle, and mends itself at its next key frame.
bool AwaitsKeyFrame(qpkResult answer) {
  return answer == QPK_ERROR_NO_REFERENCE || answer == QPK_ERROR_NO_PARAMETER_SETS;
}

}  // namespace

result_t channel_set_t::DecodePacket(decode_job_t& job, const media_packet_t& packet) {
  if (context_.index == nullptr) return Result(0x4AA, Kind::kNullPointer);
  mc_channel_t& channel = *job.channel;
  // The picture lies in a decoder's memory, and the steps below may destroy or replace that
  // decoder, so the picture goes first.
  channel.DropPicture();

  result_t result = kOk;
  switch (packet.media_type.mask) {
    case QTN_MEDIA_AVATAR:
    case QTN_MEDIA_ROUTED_AVATAR:
      result = DecodeAvatar(job, packet);
      break;
    case QTN_MEDIA_RAW_SHARE:
      LogError("[C%d]:AS+I420,%d,%" PRId64, 1253, channel.id, channel.last_time);
      break;
    default:
      result = DecodeVideo(job, packet);
  }
  if (Succeeded(result)) NoteDecoded(job, packet);
  // Only the returned result is softened: `NoteDecoded` has been skipped by then, but
  // `NoteFailure` records nothing for the log.
  const bool expected = channel.anchors && AwaitsKeyFrame(job.status.result);
  return expected ? kOk : result;
}

result_t channel_set_t::DecodeAvatar(decode_job_t& job, const media_packet_t& packet) {
  mc_channel_t& channel = *job.channel;
  QTN_RETURN_IF_FAILED(EnsureOpen(channel.avatar_decoder, context_.lib));
  const result_t result = channel.avatar_decoder->Load(packet.data, channel.picture);
  job.status.result = channel.avatar_decoder->GetStatus();

  // A routed packet has its kind where others have their flags.
  const uint32_t word = packet.VideoSide().flags;
  // Set afresh by each avatar packet, while `dimmed` below is only ever added to: a later packet
  // of another kind leaves it set.
  channel.prefers_label = (word & QTN_VIDEO_AVATAR_LABEL) != 0;
  channel.dimmed |= word == QTN_ROUTED_DIMMED;
  return result;
}

// The caller has adopted the segment's sizes.
result_t channel_set_t::DecodeVideo(decode_job_t& job, const media_packet_t& packet) {
  const segment_t* segment = context_.Segment();
  if (segment == nullptr) return Result(0x508, Kind::kNullPointer);
  mc_channel_t& channel = *job.channel;
  channel.avatar_decoder.reset();

  const stream_format_t format = FormatOf(packet);
  // `Serves` compares this too, so a segment with other flags can replace the decoder in
  // mid-stream.
  const bool plain =
      format.screen_as_camera || (segment->flags & (kSegmentFitsShare | kSegmentMarked)) != 0;
  QTN_RETURN_IF_FAILED(EnsureDecoder(job, {.media_type = format.type,
                                           .flags = plain,
                                           .size = context_.canvas_size,
                                           .size_hint = context_.share_area,
                                           .two_layer = format.two_layer}));
  channel.screen_as_camera = format.screen_as_camera;
  // The flag belongs to one picture. With two share packets due at one frame, the first sets it
  // and the second clears it, so the later picture is not left out.
  channel.Clear(kChannelFirstShare);
  const result_t result = channel.decoder->Decode(packet, channel.picture, job.time);
  job.status = channel.decoder->Status();
  channel.had_layer_header = channel.decoder->WasLayerData();
  return result;
}

bool channel_set_t::HoldsPictureDue(const mc_channel_t& channel, int64_t time) {
  // An avatar packet leaves the video decoder in place, so the type is tested too; otherwise a
  // picture still held there could replace the avatar.
  return channel.decoder && !channel.IsAvatar() && channel.decoder->HoldsPictureDue(time);
}

// The picture's packet was decoded at an earlier frame, and has been noted then.
result_t channel_set_t::ShowHeldPicture(decode_job_t& job) {
  mc_channel_t& channel = *job.channel;
  bool shown = false;
  const result_t result =
      channel.decoder->ShowDue(job.time, job.all_given_before, channel.picture, shown);
  job.status = channel.decoder->Status();
  // When nothing is shown, the old picture stays, and with it what was made from it.
  if (shown) {
    channel.scaled.Forget();
    channel.faded_alpha = {};
    channel.flags |= kChannelNewPicture;
  }
  return result;
}

result_t channel_set_t::EnsureDecoder(decode_job_t& job, const decoder_setup_t& setup) {
  mc_channel_t& channel = *job.channel;
  if (channel.decoder && Serves(channel.decoder->Setup(), setup)) return kOk;
  channel.anchors = IsChannelTileFlagged(channel.id);
  const result_t result = channel.decoder.emplace(context_.lib).Init(setup);
  job.status = channel.decoder->Status();
  return result;
}

bool channel_set_t::IsChannelTileFlagged(int32_t id) const {
  const layout_ptr_t& layout = context_.index->CurrentRecord();
  return layout != nullptr && std::ranges::any_of(layout->entries, [id](const auto& tile) {
           return tile.channel == id && tile.Has(QTN_TILE_ANCHOR);
         });
}

void channel_set_t::NoteDecoded(decode_job_t& job, const media_packet_t& packet) {
  mc_channel_t& channel = *job.channel;
  const stream_format_t format = FormatOf(packet);
  channel.last_time = packet.time;
  channel.last_type = format.type;
  channel.rotation = RotationOf(packet.VideoSide());
  channel.Clear(kChannelTwoLayer);

  // A decode may succeed without a picture, as when the decoder holds one back. Time, type and
  // rotation are noted all the same.
  if (channel.picture.colour.HasPlanes()) {
    channel.source_size = SourceSizeOf(packet.VideoSide());
    // Only the key frame bit survives, as it must last until the tile is drawn. A key frame gives
    // 0x1 + 0x40 = 0x41; a predicted one after it, before any drawing, gives 0x1 + 0x40 + 0x80 =
    // 0xC1.
    channel.flags = (channel.flags & kChannelSawKeyFrame) | kChannelNewPicture;
    channel.flags |=
        (packet.flags & kSampleSyncPoint) != 0 ? kChannelSawKeyFrame : kChannelPredicted;
    if ((packet.flags & kSampleOnShow) != 0) channel.flags |= kChannelOnShow;
    // The job uses its own copy of the pending flag, because jobs of other channels may take a
    // first share at the same moment; `Conclude` settles which one keeps it.
    if (packet.media_type.mask == QTN_MEDIA_SHARE && std::exchange(job.share_pending, false)) {
      channel.flags |= kChannelFirstShare;
      job.took_first_share = true;
    }
  }
  // Set after the block above, whose assignment to the flags would wipe it.
  if (format.two_layer) channel.flags |= kChannelTwoLayer;
}

}  // namespace qTarnel
