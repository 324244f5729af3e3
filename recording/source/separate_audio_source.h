// The source of a conversion's second pass: turns the separate-audio file into one M4A file for
// each participant and segment, through pipelines of its own.
#pragma once

#include <map>
#include <optional>

#include "recording/source/audio_subpipe.h"
#include "recording/source/participant_names.h"
#include "recording/source/sound_lead.h"
#include "recording/source/source_base.h"

namespace qTarnel {

class qtnCFileSourceAudio final : public source_base_t {
 public:
  explicit qtnCFileSourceAudio(node_factory_t factory);
  ~qtnCFileSourceAudio() override { Stop(); }

  result_t SetParam(uint32_t id, void* value) override;

 private:
  static constexpr int32_t kWarningLines = 10;

  // The meeting's own progress through a segment, which the participants' files follow.
  struct segment_clock_t {
    int64_t count = 0;  // of clock records
    int64_t floor = 0;  // the packets that they stand for
    // A participant's packet is numbered by where it ends, and its first pieces of 10 ms lie that
    // far behind: up to the longest packet that the recorder takes.
    int64_t floor_reach = 0;
    int64_t first_time = 0;  // of the segment's first record
    std::optional<sample_times_t> last_record;
    // Where the mixed sound is missing, the main pass gives its files silence by the time that
    // passes, and so must the participants' files.
    int64_t missing = 0;  // packets of the mixed sound's gaps so far
    // The place and time of the last clock record, or of the first record since a marker.
    std::optional<audio_position_t> anchor;
    // The first record since a marker: the mixed sound's places are counted from its time.
    std::optional<audio_position_t> origin;
    sound_lead_t lead;  // of the mixed sound's places over its stamps
  };

  result_t Open() override;
  const record_file_t* File() const override { return file_ ? &*file_ : nullptr; }
  result_t ReadNext(sample_t*& sample) override { return reader_->ReadRecord(sample); }
  void BeginOutput() override;
  result_t OnSample(sample_t& sample) override;
  result_t OnSegmentEnd() override;
  result_t OnSegmentStart(result_t code) override;
  result_t FinishOutput() override;
  void AbortOutput() override { BroadcastToSubPipelines(QTN_MSG_ABORT); }

  void NoteClockRecord(int32_t clock_channel, sample_times_t times);
  result_t OnParticipantSample(sample_t& sample);
  result_t BuildSubPipeline(sample_t& first);
  audio_position_t PositionOf(sample_times_t times) const;
  audio_position_t PositionIn(const audio_subpipe_t& pipe, sample_times_t times) const;
  void NoteMissingSound(audio_position_t clock);
  void FeedParticipant(int32_t key, audio_subpipe_t& pipe, sample_t& sample);
  void FillGap(int32_t key, audio_subpipe_t& pipe, audio_position_t next);
  void PadParticipants();
  // Every pipeline gets the message, whichever fails.
  result_t BroadcastToSubPipelines(uint32_t msg);
  void AdvanceSequenceOffset();

  const node_factory_t factory_;
  int32_t naming_option_ = 0;
  std::optional<record_file_t> file_;
  std::optional<record_reader_t> reader_;
  std::optional<participant_names_t> names_;

  int32_t segment_index_ = -1;
  int64_t sequence_offset_ = 0;
  segment_clock_t clock_;
  std::map<int32_t, std::unique_ptr<audio_subpipe_t>> participants_;  // by participant key

  log_budget_t gap_warnings_{kWarningLines};
  log_budget_t bad_stream_warnings_{kWarningLines};
  log_budget_t too_many_warning_{1};
};

}  // namespace qTarnel
