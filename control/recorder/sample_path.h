// The way from the host's buffers to the live-recording node's ports. It runs on the host's
// threads, and never waits for the disk.
#pragma once

#include <mutex>
#include <set>

#include "control/recorder/share_encoder.h"
#include "pipeline/clock_follower.h"
#include "pipeline/node.h"
#include "recording/source/sound_pieces.h"
#include "tarnel/recorder.h"

namespace qTarnel {

// For the health report.
struct audio_counts_t {
  uint32_t mixed_frames = 0;  // of 10 ms, since the last Start that was not a Resume
  channel_key_t last_participant;
  int32_t participants = 0;
};

// A buffer of the meeting's mixed sound, which tells the host's clock.
bool IsMeetingSound(const qtnSampleInfo& record);

class sample_path_t : no_copy {
 public:
  // For every Start, with its qtnStartFlag bits.
  void Restart(uint32_t start_flags);
  // Samples are dropped unless the path is open. Once `Shut` returns, none is on its way, so none
  // can fall behind the marker or the close that follows.
  void Open(qtnINode& node);
  void Shut();

  result_t Push(qtnSampleInfo& record);

  audio_counts_t AudioCounts() const;
  // Whether a time lies so far behind the meeting's sound that the host's clock may have been set
  // back: the next mixed sound tells.
  bool IsBehindTheSound(int64_t time) const;

 private:
  result_t PushRawPicture(qtnSampleInfo& record);
  result_t PushAsItIs(qtnSampleInfo& record);
  bool IsOpen() const;
  result_t PushParticipantAudio(qtnSampleInfo& record, int32_t participant);
  uint32_t MixedPackets(const qtnSampleInfo& mixed);
  void PushFrameClock(const qtnSampleInfo& mixed, audio_side_info_t side);
  // A conversion puts what follows a step of the host's clock after what came before it, and
  // must know where in the events the step lies.
  void NoteClockStep(const qtnSampleInfo& mixed);
  result_t PushAudioCopy(qtnSampleInfo& record);
  void Wrap(const qtnSampleInfo& record, uint32_t flags);
  result_t Offer();

  // Held from the encoding of a picture until the node has it, and taken before `lock_`: so sound
  // never waits for the encoder, and no frame lands in a later run than the one it builds on.
  std::mutex share_lock_;
  share_encoder_t share_encoder_;

  mutable std::mutex lock_;   // guards the members below
  qtnINode* node_ = nullptr;  // null while shut
  bool separate_audio_ = false;
  audio_counts_t counts_;
  clock_follower_t host_clock_{kLeastSoundStepMs};  // as the mixed sound tells it, since Start
  std::set<channel_key_t> participants_;
  packet_count_t mixed_packets_;
  sample_t outgoing_;  // borrows its payload, until the node has copied it
};

}  // namespace qTarnel
