#include "codec/vpp/flash_detector.h"

#include <libyuv.h>

#include <algorithm>
#include <cmath>

#include "codec/pixels/painting.h"

namespace qpk {
namespace {

constexpr double kSwing = 0.1;
constexpr double kAlwaysBright = 0.8;
constexpr int64_t kWindowMs = 1000;
// Longer than the pause between two swings of the slowest flash, so that no swing slips through.
constexpr int64_t kHoldMs = 500;
constexpr int64_t kLongAgoMs = kWindowMs + kHoldMs;
// A ninth of the screen, WCAG's field of ten degrees. Less would mistake scrolling for flashing.
constexpr int kLargeAreaDivisor = 9;
// The steadied picture follows the screen so slowly that the slowest flash stays below a swing.
constexpr double kSettlingMs = 1500;
constexpr int32_t kSampledRows = 144;

double RelativeLuminance(uint8_t luma) {
  constexpr double kBlackLuma = 16;
  constexpr double kLumaRange = 219;
  constexpr double kGamma = 2.2;
  return std::pow(std::clamp((luma - kBlackLuma) / kLumaRange, 0.0, 1.0), kGamma);
}

int64_t Elapsed(int64_t from_ms, int64_t to_ms) {
  const uint64_t span = static_cast<uint64_t>(to_ms) - static_cast<uint64_t>(from_ms);
  return static_cast<int64_t>(std::min<uint64_t>(span, kLongAgoMs));
}

template <typename Regions, typename Test>
bool OverLargeArea(const Regions& regions, Test test) {
  return std::ranges::count_if(regions, test) * kLargeAreaDivisor >= std::ssize(regions);
}

}  // namespace

void flash_detector_t::region_t::Start(double luminance) {
  darkest_ = brightest_ = luminance;
  direction_ = 0;
  swing_ages_ms_.fill(kLongAgoMs);
}

void flash_detector_t::region_t::Follow(double luminance, int64_t elapsed_ms) {
  for (int64_t& age : swing_ages_ms_) age = std::min(age + elapsed_ms, kLongAgoMs);
  darkest_ = std::min(darkest_, luminance);
  brightest_ = std::max(brightest_, luminance);
  if (direction_ <= 0 && luminance - darkest_ >= kSwing && darkest_ < kAlwaysBright) {
    Swing(luminance, +1);
  } else if (direction_ >= 0 && brightest_ - luminance >= kSwing && luminance < kAlwaysBright) {
    Swing(luminance, -1);
  }
}

void flash_detector_t::region_t::Swing(double luminance, int direction) {
  darkest_ = brightest_ = luminance;
  direction_ = direction;
  std::shift_right(swing_ages_ms_.begin(), swing_ages_ms_.end(), 1);
  swing_ages_ms_.front() = 0;
}

bool flash_detector_t::region_t::IsRestless() const { return swing_ages_ms_.front() < kWindowMs; }

bool flash_detector_t::region_t::IsFlashing() const {
  return swing_ages_ms_.front() < kHoldMs &&
         swing_ages_ms_.back() - swing_ages_ms_.front() < kWindowMs;
}

bool flash_detector_t::Watch(const image_t& picture, int64_t time_ms) {
  const bool afresh = !time_ms_ || time_ms < *time_ms_;
  const int64_t elapsed_ms = afresh ? 0 : Elapsed(*time_ms_, time_ms);
  time_ms_ = time_ms;

  const plane_t& means = MeanLumas(picture.planes[0]);
  for (int32_t i = 0; i < std::ssize(regions_); ++i) {
    const double luminance = RelativeLuminance(means.Row(i / kGrid.width)[i % kGrid.width]);
    if (afresh) regions_[i].Start(luminance);
    regions_[i].Follow(luminance, elapsed_ms);
  }

  const bool was_flashing = flashing_;
  flashing_ = OverLargeArea(regions_, &region_t::IsFlashing);
  UpdateSteadyPicture(picture, elapsed_ms, was_flashing);
  return flashing_;
}

const plane_t& flash_detector_t::MeanLumas(const plane_t& luma) {
  const plane_t& means = means_.Reshape(kGrid, QPK_FORMAT_I400).planes[0];
  const int32_t row_step = std::max(luma.height / kSampledRows, 1);
  libyuv::ScalePlane(luma.data, luma.stride * row_step, luma.width, luma.height / row_step,
                     means.data, means.stride, means.width, means.height, libyuv::kFilterBox);
  return means;
}

// While a flash may be coming the last picture is kept, so that steadying can start midway between
// the two ends of the swing and need not drift there.
void flash_detector_t::UpdateSteadyPicture(const image_t& picture, int64_t elapsed_ms,
                                           bool was_flashing) {
  constexpr double kMidway = 0.5;
  const bool can_fade = steady_is_recent_ && steady_.Image().Size() == picture.Size();
  steady_is_recent_ = OverLargeArea(regions_, &region_t::IsRestless);
  if (flashing_ && can_fade) {
    const double share = was_flashing ? static_cast<double>(elapsed_ms) / kSettlingMs : kMidway;
    FadeTowards(picture, steady_.Image(), share);
  } else if (steady_is_recent_) {
    Copy(picture, steady_.Reshape(picture.Size(), QPK_FORMAT_I420));
  }
}

}  // namespace qpk
