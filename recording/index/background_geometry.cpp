/*
 * Sizes an output picture around a background's place for the video, and finds that place in an
 * output. BackgroundOutputSize enlarges each side by the ratio of picture to place and lets the
 * side with the greater need decide. BackgroundVideoRect goes the other way, scaling the place one
 * axis at a time.
 */
#include "recording/index/background_geometry.h"

#include "recording/index/tile_geometry.h"

namespace qTarnel {
namespace {

// How many units of the 16:9 shape a side needs for its part `place / picture` to hold `video`.
double UnitsToHold(int32_t video, int32_t place, int32_t picture, int32_t unit) {
  const double side = video / (static_cast<double>(place) / picture);
  return static_cast<double>(EvenUp(Truncate(side))) / unit;
}

struct stretch_t {
  int32_t start;
  int32_t length;
};

// Takes a stretch of one side of the picture to that side of the output.
stretch_t MapStretch(stretch_t stretch, int32_t picture, int32_t output) {
  const auto map = [&](double value) { return Truncate(value / picture * output); };
  const int32_t length = EvenUp(map(stretch.length));
  const int32_t start = EvenDown(map(stretch.start));
  // Rounding the length up can pass the edge of an odd output; the start then moves back, but not
  // below 0.
  return {start + length <= output ? start : EvenDown(std::max(output - length, 0)), length};
}

}  // namespace

bool ValidBox(extent_t picture, const rect_t& place) {
  return IsPictureSize(picture) && !IsEmpty(SizeOf(place)) && Contains(RectOf(picture), place);
}

extent_t BackgroundOutputSize(const backsplash_desc_t& background, extent_t video) {
  const extent_t picture = background.size;
  const rect_t place = background.rect;
  // This check also keeps zero sides out of the divisions below.
  if (IsEmpty(video) || !ValidBox(picture, place)) return video;

  constexpr double kAlmostOne = 0.9999f;
  const double units =
      std::max(UnitsToHold(video.width, place.width, picture.width, kWideShape.width),
               UnitsToHold(video.height, place.height, picture.height, kWideShape.height));
  // A fraction of a unit rounds up, a whole number stays. The count is made even because the
  // height is 9 times it: 160 units give 2560x1440, while 160.125 become 162 and give 2592x1458.
  extent_t output = Times(kWideShape, EvenUp(Truncate(units + kAlmostOne)));
  ClampToH264Level(output);
  return output;
}

rect_t BackgroundVideoRect(const backsplash_desc_t& background, extent_t output) {
  const extent_t picture = background.size;
  const rect_t place = background.rect;
  if (IsEmpty(output) || !ValidBox(picture, place)) return RectOf(output);

  const stretch_t across = MapStretch({place.x, place.width}, picture.width, output.width);
  const stretch_t down = MapStretch({place.y, place.height}, picture.height, output.height);
  return {across.start, down.start, across.length, down.length};
}

}  // namespace qTarnel
