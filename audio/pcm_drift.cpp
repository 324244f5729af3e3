#include "audio/pcm_drift.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qTarnel {
namespace {

// A slip within 5 ms is the packets' own unevenness, and far less than lips out of step show.
constexpr int64_t kBoundsPerSecond = 200;
// Packets further from 10 ms on average are not the work of a clock that drifts, and are left as
// they come: to correct them would change the pitch audibly.
constexpr double kLargestDrift = kLargestDeviceDrift;
// Each packet's weight in the average length: the last second or so counts.
constexpr double kAverageWeight = 1.0 / 64;
// A slip is taken back over about a second of packets...
constexpr double kCatchUpPackets = 100;
// ...and the ratio changes by 1 % a second at most: a glide, never a step.
constexpr double kGlidePerPacket = 1e-4;
// The interpolation reaches one frame before the one it starts from and two after, and the next
// output frame may lie up to three frames before the packet.
constexpr int64_t kHistoryFrames = 4;

// Catmull-Rom: through the two middle points, with the slopes that the outer ones give.
double Interpolate(double before, double from, double to, double after, double t) {
  return from + 0.5 * t *
                    (to - before +
                     t * (2 * before - 5 * from + 4 * to - after +
                          t * (3 * (from - to) + after - before)));
}

}  // namespace

pcm_drift_t::pcm_drift_t(pcm_format_t format)
    : format_(format),
      packet_frames_(format.sample_rate / kPacketsPerSecond),
      bound_frames_(format.sample_rate / kBoundsPerSecond),
      window_(kHistoryFrames * format.channels, 0) {}

bytes_t pcm_drift_t::Packet(bytes_t pcm) {
  const int64_t frames = std::ssize(pcm) / format_.BytesPerFrame();
  if (frames == 0) return pcm;
  average_frames_ =
      average_frames_ == 0
          ? static_cast<double>(frames)
          : average_frames_ + (static_cast<double>(frames) - average_frames_) * kAverageWeight;
  if (!IsDrift()) {
    // What is not corrected is no slip of the device's: it must not be taken back later.
    slip_ = 0;
    corrects_ = false;
    ratio_ = 1;
  } else if (!corrects_) {
    corrects_ = std::abs(slip_ + frames - packet_frames_) > bound_frames_;
  }

  bytes_t output = pcm;
  if (corrects_) {
    Glide();
    output = Resample(pcm, frames);
  } else {
    last_taken_ = -1;
  }
  KeepHistory(pcm, frames);
  slip_ += std::ssize(output) / format_.BytesPerFrame() - packet_frames_;
  return output;
}

size_t pcm_drift_t::Silence(size_t length) {
  const int64_t frames = static_cast<int64_t>(length) / format_.BytesPerFrame();
  const int64_t kept = std::max<int64_t>(frames - slip_, 0);
  slip_ += kept - frames;
  // The sound after it starts afresh from silence.
  std::ranges::fill(window_, 0);
  last_taken_ = -1;
  return static_cast<size_t>(kept * format_.BytesPerFrame());
}

bool pcm_drift_t::IsDrift() const {
  return std::abs(average_frames_ / static_cast<double>(packet_frames_) - 1) <= kLargestDrift;
}

// Towards the ratio that makes the packets as long as they should be, and takes the slip back.
void pcm_drift_t::Glide() {
  const double wanted =
      (static_cast<double>(packet_frames_) - slip_ / kCatchUpPackets) / average_frames_;
  const double target = std::clamp(wanted, 1 - kLargestDrift, 1 + kLargestDrift);
  ratio_ += std::clamp(target - ratio_, -kGlidePerPacket, kGlidePerPacket);
}

bytes_t pcm_drift_t::Resample(bytes_t pcm, int64_t frames) {
  const uint32_t channels = format_.channels;
  window_.resize((kHistoryFrames + frames) * channels);
  std::memcpy(window_.data() + kHistoryFrames * channels, pcm.data(),
              frames * format_.BytesPerFrame());
  const double step = 1 / ratio_;
  output_.clear();
  for (double taken = last_taken_ + step; std::floor(taken) + 2 < frames; taken += step) {
    const auto whole = static_cast<int64_t>(std::floor(taken));
    const double t = taken - static_cast<double>(whole);
    const int16_t* at = window_.data() + (kHistoryFrames + whole - 1) * channels;
    for (uint32_t channel = 0; channel < channels; ++channel) {
      const double value = Interpolate(at[channel], at[channels + channel],
                                       at[2 * channels + channel], at[3 * channels + channel], t);
      output_.push_back(
          static_cast<int16_t>(std::clamp(std::lround(value), long{INT16_MIN}, long{INT16_MAX})));
    }
    last_taken_ = taken;
  }
  last_taken_ -= static_cast<double>(frames);
  return BytesAt(output_.data(), std::ssize(output_) * int64_t{sizeof(int16_t)});
}

void pcm_drift_t::KeepHistory(bytes_t pcm, int64_t frames) {
  const int64_t channels = format_.channels;
  window_.resize(kHistoryFrames * channels);
  const int64_t taken = std::min(frames, kHistoryFrames);
  const int64_t kept = kHistoryFrames - taken;
  std::memmove(window_.data(), window_.data() + taken * channels, kept * format_.BytesPerFrame());
  std::memcpy(window_.data() + kept * channels,
              pcm.data() + (frames - taken) * format_.BytesPerFrame(),
              taken * format_.BytesPerFrame());
}

}  // namespace qTarnel
