/*
 * Makes the frame's first layer, a background or black, and settles where the tiles go. When they
 * can't go straight onto the canvas, a second picture from the same pool takes them, and
 * `FinishComposition` composites its visible area onto the canvas, so it must run after the tiles
 * are drawn.
 */
#include "video/compose/canvas.h"

namespace qTarnel {

result_t canvas_t::PrepareComposition(const rect_t& video_area, int64_t time,
                                      composition_t& composition) {
  if (!Contains(RectOf(context_.canvas_size), video_area)) return Result(0xEF3, Kind::kBadSize);
  QTN_RETURN_IF_FAILED(PrepareCanvas(composition.canvas));

  const backsplash_unit_t* unit = GetTimedValueAt(context_.Segment()->backgrounds, time);
  if (unit == nullptr || Failed(PrepareBackground(composition.canvas, *unit))) {
    FillPicture(composition.canvas, kBlack);
  }

  // A valid unit whose bitmap can't be drawn is still direct, on black. Only a unit that is
  // present but invalid takes the second picture.
  composition.direct = unit == nullptr || unit->IsValid();
  composition.target = composition.canvas;
  if (!composition.direct) {
    QTN_RETURN_IF_FAILED(PrepareCanvas(composition.target));
    FillPicture(composition.target, kBlack);
  }
  composition.target.SetVisible(video_area);
  return kOk;
}

result_t canvas_t::FinishComposition(const composition_t& composition) {
  if (composition.direct) return kOk;
  return CompositePicture(context_.pictures, composition.canvas, {.colour = composition.target},
                          composition.canvas.Visible(), {});
}

result_t canvas_t::PrepareCanvas(picture_holder_t& picture) {
  picture = canvases_.Get(QPK_FORMAT_I420, context_.canvas_size);
  return picture.IsUsable() ? kOk : Result(0xEFD, Kind::kOutOfPictureMemory);
}

result_t canvas_t::PrepareBackground(const picture_holder_t& canvas,
                                     const backsplash_unit_t& unit) {
  if (!unit.IsValid()) return Result(0xEBF, Kind::kBadArgument);
  // The unit's time is the cache's key. The scaled copy belongs to the old bitmap, so it is
  // forgotten before the load, even one that fails.
  if (!background_.Holds(unit.Desc().time)) {
    scaled_background_.Forget();
    QTN_RETURN_IF_FAILED(background_.Load(context_.lib, unit.Desc().time, unit.Bitmap()));
  }
  if (!background_.Picture().colour.IsUsable()) return Result(0xEDB, Kind::kBadArgument);
  return scaled_background_.Draw(context_.pictures, canvas, background_.Picture(), canvas.Visible(),
                                 {.flags = {unit.Desc().value}, .fill = true, .colour = kDarkGrey});
}

}  // namespace qTarnel
