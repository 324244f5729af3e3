// One participant's M4A file of one segment: an audio transcoder and a muxer, outside any graph.
// The separate-audio source owns it and drives it on its thread.
//
// Places in the file are counted in packets. Each packet says at which place it ends, and silence
// makes up for those that are missing, so that the files of a segment line up.
#pragma once

#include <memory>

#include "pipeline/node_graph.h"
#include "recording/source/silence.h"
#include "recording/source/sound_pieces.h"

namespace qTarnel {

// The end of a packet: its place in the file, and its time on the meeting's clock.
struct audio_position_t {
  int64_t sequence = 0;
  int64_t time = 0;
};

class audio_subpipe_t : no_copy {
 public:
  struct setup_t {
    node_factory_t factory;
    qtnIMsgCallBack* message_sink;
    const folder_settings_t& folder_settings;
    node_config_t muxer_config;
  };

  // No silence is believed to reach back before `earliest_time`.
  explicit audio_subpipe_t(int64_t earliest_time) : last_{.time = earliest_time} {}

  // Builds the nodes and opens the file, whose format is that of the participant's first packet.
  result_t Build(setup_t setup, sample_if& first);
  // To the transcoder, which passes nothing on, and then to the muxer.
  result_t Send(uint32_t msg, void* payload);

  // That cut the participant's packets into those of 10 ms that the file counts.
  sound_pieces_t& Pieces() { return pieces_; }
  int64_t LastTime() const { return last_.time; }
  bool HasSound() const { return has_sound_; }
  // Where a packet of this time ends, by the time since the last.
  int64_t SequenceAt(int64_t time) const;
  // The packets that are missing before one that ends at `next`.
  int64_t GapBefore(audio_position_t next) const { return next.sequence - last_.sequence - 1; }
  // Whether enough time has passed for that many to be missing.
  bool IsGapPlausible(audio_position_t next) const;

  // Writes some of the missing packets, about a second of them at most.
  result_t FeedSilence(int64_t packets);
  result_t Feed(sample_if& sample, audio_position_t position);

 private:
  result_t Deliver(sample_if& sample);

  audio_position_t last_;
  bool has_sound_ = false;
  silence_t silence_;
  sound_pieces_t pieces_;
  // The transcoder goes first, and drains into the muxer as it does.
  std::unique_ptr<qtnINode> muxer_;
  std::unique_ptr<qtnINode> transcoder_;
};

}  // namespace qTarnel
