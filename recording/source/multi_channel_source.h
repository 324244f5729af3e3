// The source for recordings with many channels. It hands on all their video and the meeting's mixed
// audio, asks the compositor for a frame every 40 ms, and writes each segment's captions.
//
// The audio is the clock: a tick follows every fourth packet, so pauses vanish from both alike. In
// a segment without audio the source counts out the frames itself, by the times of the video.
#pragma once

#include <optional>
#include <set>

#include "pipeline/timeline.h"
#include "recording/source/media_source.h"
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

  // From a marker to the next.
  struct part_state_t {
    std::optional<recorded_part_t> covered;  // by the output so far
    std::set<int32_t> synced_channels;       // that have had a key frame
    int64_t last_tick = 0;
    int64_t last_video_time = 0;
  };

  void BeginOutput() override;
  result_t OnSample(sample_t& sample) override;
  result_t OnSegmentEnd() override;
  result_t OnSegmentStart(result_t code) override;
  result_t FinishOutput() override;

  void TakeAudio(sample_t& sample);
  void TakeVideo(sample_t& sample);
  void Tick(int64_t time);
  // Without audio: these make the frames that are due before this time.
  void FollowVideoClock(int64_t time);
  void TickUpTo(int64_t time);
  void Cover(int64_t time, int64_t duration);
  void EndPart();
  void EndSegment();

  timeline_t* timeline_ = nullptr;
  int32_t segment_index_ = -1;
  segment_state_t segment_;
  part_state_t part_;
};

}  // namespace qTarnel
