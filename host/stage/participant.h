#pragma once

#include <span>
#include <string>
#include <vector>

#include "host/stage/picture.h"
#include "tarnel/samples.h"

namespace host {

struct video_frame_t {
  qtnMediaType type;
  video_side_info_t side;
  std::vector<uint8_t> data;
};

enum class Look { kCamera, kAvatar };

// A made-up person with a name, a face and a pitch of their own.
class participant_t {
 public:
  participant_t(int index, Look look) : index_(index), look_(look) {}

  int32_t Channel() const { return (index_ + 1) * QTN_CHANNELS_PER_PARTICIPANT; }
  std::string Name() const;
  picture_t Label() const;

  // What to send for a frame of a scene, if anything. Frame 0 is a key frame.
  video_frame_t* Frame(int64_t number, bool speaking);
  void Hum(std::span<int16_t> pcm, int32_t sample_rate, int64_t time, bool speaking) const;

 private:
  picture_t DrawPortrait(double phase, bool speaking) const;
  picture_t DrawAvatar() const;
  std::vector<video_frame_t> Film(bool speaking) const;

  int index_;
  Look look_;
  // Each loop is filmed when it is first needed.
  std::vector<video_frame_t> listening_;
  std::vector<video_frame_t> speaking_;
};

}  // namespace host
