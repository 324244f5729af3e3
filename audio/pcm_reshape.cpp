#include "audio/pcm_reshape.h"

#include <algorithm>

namespace qTarnel {
namespace {

// Output frame n lies one input frame after n * from / to, so that the input frame after it is
// always at hand; the frames before reach two back into the call before.
constexpr int64_t kHistoryFrames = 2;

}  // namespace

pcm_reshape_t::pcm_reshape_t(pcm_format_t from, pcm_format_t to)
    : from_(from), to_(to), mixed_(kHistoryFrames * to.channels, 0) {}

int64_t pcm_reshape_t::TakeFrames(int64_t frames) {
  const int64_t first = output_frames_;
  input_frames_ += frames;
  output_frames_ = input_frames_ * to_.sample_rate / from_.sample_rate;
  return output_frames_ - first;
}

int16_t pcm_reshape_t::Channel(bytes_t input, int64_t frame, uint32_t channel) const {
  const auto at = [&](uint32_t source) {
    return LoadPrefix<int16_t>(input.subspan((frame * from_.channels + source) * sizeof(int16_t)));
  };
  if (to_.channels > 1 || from_.channels == 1) return at(std::min(channel, from_.channels - 1));
  int32_t sum = 0;
  for (uint32_t source = 0; source < from_.channels; ++source) sum += at(source);
  return static_cast<int16_t>(sum / static_cast<int32_t>(from_.channels));
}

void pcm_reshape_t::KeepHistory() {
  mixed_.erase(mixed_.begin(), mixed_.end() - kHistoryFrames * to_.channels);
}

bytes_t pcm_reshape_t::Convert(bytes_t input) {
  const int64_t frames = std::ssize(input) / from_.BytesPerFrame();
  // The sound before the first frame is taken to be like it, not silence, so that a switch of
  // format clicks nowhere.
  if (input_frames_ == 0 && frames > 0) {
    for (int64_t frame = 0; frame < kHistoryFrames; ++frame) {
      for (uint32_t channel = 0; channel < to_.channels; ++channel) {
        mixed_[frame * to_.channels + channel] = Channel(input, 0, channel);
      }
    }
  }
  for (int64_t frame = 0; frame < frames; ++frame) {
    for (uint32_t channel = 0; channel < to_.channels; ++channel) {
      mixed_.push_back(Channel(input, frame, channel));
    }
  }
  // Frame i of `mixed_` is input frame `base` + i.
  const int64_t base = input_frames_ - kHistoryFrames;
  const int64_t last = frames + kHistoryFrames - 1;
  const int64_t first_output = output_frames_;
  const int64_t count = TakeFrames(frames);

  output_.resize(count * to_.channels);
  for (int64_t n = 0; n < count; ++n) {
    const int64_t scaled = (first_output + n) * from_.sample_rate;
    const int64_t before = std::clamp(scaled / to_.sample_rate - 1 - base, int64_t{0}, last);
    const int64_t after = std::min(before + 1, last);
    const int64_t weight = scaled % to_.sample_rate;
    for (uint32_t channel = 0; channel < to_.channels; ++channel) {
      const int64_t a = mixed_[before * to_.channels + channel];
      const int64_t b = mixed_[after * to_.channels + channel];
      output_[n * to_.channels + channel] =
          static_cast<int16_t>(a + (b - a) * weight / to_.sample_rate);
    }
  }
  KeepHistory();
  return BytesAt(output_.data(), std::ssize(output_) * int64_t{sizeof(int16_t)});
}

size_t pcm_reshape_t::ConvertSilence(size_t length) {
  const int64_t frames = static_cast<int64_t>(length) / from_.BytesPerFrame();
  // What comes after silence is reached from silence.
  std::ranges::fill(mixed_, 0);
  return static_cast<size_t>(TakeFrames(frames) * to_.BytesPerFrame());
}

}  // namespace qTarnel
