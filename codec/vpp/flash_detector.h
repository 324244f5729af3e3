// Follows one screen's brightness through time, and keeps a steadied picture while it flashes.
//
// The measure is WCAG's general flash threshold: a swing is a change of relative luminance by a
// tenth or more, against the direction of the last one, whose darker end is below 0.8. A region
// flashes when it swings more than three times within a second. A change of slide is one swing.
#pragma once

#include <array>

#include "codec/pixels/image.h"

namespace qpk {

class flash_detector_t {
 public:
  // True while the screen flashes. A time that goes back starts afresh.
  bool Watch(const image_t& picture, int64_t time_ms);
  // What to show for the last picture; null when that did not flash.
  const image_t* Steadied() const { return flashing_ ? &steady_.Image() : nullptr; }

 private:
  static constexpr qpkSize kGrid = {12, 9};
  static constexpr size_t kHarmlessSwings = 3;

  class region_t {
   public:
    void Start(double luminance);
    void Follow(double luminance, int64_t elapsed_ms);
    bool IsRestless() const;
    bool IsFlashing() const;

   private:
    void Swing(double luminance, int direction);

    double darkest_ = 0;  // both since the last swing
    double brightest_ = 0;
    int direction_ = 0;                                            // of the last swing
    std::array<int64_t, kHarmlessSwings + 1> swing_ages_ms_ = {};  // newest first
  };

  const plane_t& MeanLumas(const plane_t& luma);
  void UpdateSteadyPicture(const image_t& picture, int64_t elapsed_ms, bool was_flashing);

  std::array<region_t, size_t{kGrid.width} * kGrid.height> regions_;
  std::optional<int64_t> time_ms_;
  bool flashing_ = false;
  bool steady_is_recent_ = false;
  image_buffer_t means_;
  image_buffer_t steady_;
};

}  // namespace qpk
