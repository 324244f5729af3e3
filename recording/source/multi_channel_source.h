// The source for recordings with many channels. It hands on all their video and the meeting's mixed
// audio, asks the compositor for a frame every 40 ms, and writes each segment's captions.
//
// The audio is the clock: a tick follows every fourth packet, so pauses vanish from both alike.
// Packets of any length are cut into pieces of 10 ms. A piece is placed by its stamp, unless the
// sound before it runs well past that, less what it runs ahead of its stamps for good; a piece
// placed after the record it came in waits for the pictures of its place.
// Where the mixed sound is missing for longer than a frame, silence takes its place, so that the
// frames of that time are made and the files keep the meeting's length. In a segment without audio
// the source counts out the frames itself, by the times of the video.
#pragma once

#include <deque>
#include <optional>
#include <set>

#include "pipeline/timeline.h"
#include "recording/source/media_source.h"
#include "recording/source/silence.h"
#include "recording/source/sound_lead.h"
#include "recording/source/sound_pieces.h"
#include "recording/source/webvtt.h"

namespace qTarnel {

class qtnCFileSource2Mc final : public media_source_t {
 public:
  qtnCFileSource2Mc();
  ~qtnCFileSource2Mc() override { Stop(); }

  result_t SetParam(uint32_t id, void* value) override;

 private:
  struct segment_state_t {
    bool selected = false;  // by its first sample
    bool has_audio = false;
    bool heard_audio = false;  // the meeting's sound, which only the media file holds
    int32_t packets_since_tick = 0;
  };

  // A packet of sound whose place lies well after its stamp waits for the records of the time in
  // between: the frames of its place must show them.
  struct held_sound_t {
    sample_ptr_t sample;
    int64_t time;  // its place on the meeting's clock
  };

  // From a marker to the next.
  struct part_state_t {
    std::optional<recorded_part_t> covered;  // by the output so far
    std::set<int32_t> synced_channels;       // that have had a key frame
    int64_t last_tick = 0;
    int64_t last_video_time = 0;
    int64_t last_time = 0;
    std::optional<int64_t> sound_end;  // of the mixed sound and silence handed on, by stamps
    // How much mixed sound and silence the part has, counted from the time that it began.
    std::optional<int64_t> sound_place;
    sound_lead_t sound_lead;
    std::deque<held_sound_t> held_sound;
    int64_t silence_end = 0;
    bool in_silence = false;  // since the last packet of mixed sound
  };

  void BeginOutput() override;
  result_t OnSample(sample_t& sample) override;
  result_t OnSegmentEnd() override;
  result_t OnSegmentStart(result_t code) override;
  result_t FinishOutput() override;

  void TakeAudio(sample_t& sample);
  // One of 10 ms.
  void TakePacket(sample_t& packet, int64_t time);
  void TakeVideo(sample_t& sample);
  // Where the sound handed on ends on the meeting's clock, by what it holds.
  int64_t SoundAhead() const;
  // Where it ends by its stamps, unless it runs ahead of them.
  int64_t SoundEnd() const;
  // The time of the next packet of sound, stamped as given, and moves the sound's end past it.
  int64_t PlaceSound(std::optional<int64_t> stamp);
  void HoldSound(sample_t& sample, int64_t time);
  // Hands on the sound that waits for records up to this time.
  void ReleaseSound(int64_t time);
  void HandOnSound(sample_t& sample, int64_t time);
  // Before a record of this time is handed on.
  void FillSoundGap(int64_t time, bool is_sound);
  // The next packet of the meeting's sound that the window holds, and its time.
  sample_t* NextMixedSound(int64_t& time) const;
  // The time of the next packet of mixed sound; none while it cannot be known yet.
  std::optional<int64_t> NextSoundTime(int64_t time) const;
  void MakeSilence(int64_t until);
  bool PrepareSilence();
  void Tick(int64_t time);
  // Without audio: these make the frames that are due before `due`, for a video record of `time`
  // (later than `due` when the record is a reference that goes before its B-frames).
  void FollowVideoClock(int64_t time, int64_t due);
  void TickUpTo(int64_t time);
  void Cover(int64_t time, int64_t duration);
  void EndPart();
  void EndSegment();

  timeline_t* timeline_ = nullptr;
  int32_t segment_index_ = -1;
  segment_state_t segment_;
  part_state_t part_;
  silence_t silence_;
  sound_pieces_t mixed_pieces_;  // of the current part
  bool searched_file_for_sound_ = false;
  bool told_of_late_sound_ = false;
};

}  // namespace qTarnel
