/*
 * Has the video processor combine a shared screen with the second stream, either as a merged copy
 * of the screen or as a separate overlay. Both conversions build their result in the one `buffer_`
 * and go through `Convert`, so each invalidates the other's result. `FindSecondStream` supplies
 * the channel that they expect.
 */
#include "video/compose/second_stream.h"

namespace qTarnel {

const mc_channel_t* FindSecondStream(const index_record_t& layout, channel_set_t& channels) {
  if (layout.extra_channel == QTN_NO_CHANNEL) return nullptr;
  const mc_channel_t* channel = channels.Find(layout.extra_channel);
  // `ConvertMaskedOverlay` reads the place from the extras without testing the pointer, so a
  // picture that has none must not get past here.
  const bool usable = channel != nullptr && channel->picture.colour.IsUsable() &&
                      channel->picture.colour.Extras() != nullptr;
  return usable ? channel : nullptr;
}

result_t second_stream_t::ConvertWithReference(picture_holder_t& screen,
                                               const mc_channel_t& second) {
  picture_holder_t merged =
      buffer_.MakePicture(QPK_FORMAT_I420, MacroblockAligned(screen.Size()), screen.Size());
  if (!merged.IsUsable()) return Result(0x11F, Kind::kOutOfPictureMemory);
  // The caller's `screen` is overwritten only after this succeeds; on failure it still holds the
  // plain screen.
  QTN_RETURN_IF_FAILED(Convert(QPK_VPP_MERGE_SECOND_STREAM, screen, second, merged));
  screen = std::move(merged);
  return kOk;
}

result_t second_stream_t::ConvertMaskedOverlay(picture_holder_t& overlay,
                                               const picture_holder_t& screen,
                                               const mc_channel_t& second) {
  const rect_t& place = second.picture.colour.Extras()->place;
  // The place must lie wholly on the screen: on one 1920 wide, a place at x 1800 that is 200 wide
  // is refused.
  if (IsEmpty(SizeOf(place)) || !Contains(RectOf(screen.Size()), place)) {
    return Result(0x158, Kind::kBadSize);
  }
  overlay = buffer_.MakeOverlay(place);
  if (!overlay.IsUsable()) return Result(0x15C, Kind::kOutOfPictureMemory);

  // The module wants to be pointed at the alpha plane, and finds the luma behind it.
  picture_pair_t planes = PlanesOfOverlay(overlay);
  planes.colour.Descriptor().planes[kPlaneY] = planes.alpha.Descriptor().planes[kPlaneY];
  return Convert(QPK_VPP_CUT_SECOND_STREAM, screen, second, planes.colour);
}

result_t second_stream_t::Convert(qpkVppControl how, const picture_holder_t& screen,
                                  const mc_channel_t& second, picture_holder_t& out) {
  // `info_` points into `extras_`, and both are members, so that they outlive this call along with
  // the picture that carries them. The next call overwrites them.
  extras_.picture_number =
      screen.Extras() != nullptr ? screen.Extras()->picture_number : QPK_NO_PICTURE_NUMBER;
  extras_.picture_size = ModuleSize(screen.Size());
  info_.extras = &extras_;
  out.SetInfo(WritableBytesOf(info_));

  qpkIVpp& vpp = *context_.vpp;
  // The main picture and the rotation must be set before the control that uses them. The first
  // step that fails stops the rest.
  const bool done = vpp.SetOption(QPK_VPP_MAIN_PICTURE, &screen.Descriptor()) == QPK_OK &&
                    vpp.SetOption(QPK_VPP_SECOND_STREAM_ROTATION, &second.rotation) == QPK_OK &&
                    ControlInto(vpp, how, &second.picture.colour.Descriptor(), out) == QPK_OK;
  return done ? kOk : Result(0x1C0, Kind::kVppFailed);
}

}  // namespace qTarnel
