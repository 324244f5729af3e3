// The node that writes AAC and H.264 samples into one MP4 file for each segment, or in audio-only
// mode into one M4A file. It runs on its source's thread.
//
// A segment message finishes the open file and begins the next, the end message finishes it, and
// both answer with whatever went wrong with that file. An abort drops it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/log.h"
#include "mp4/output_file.h"
#include "pipeline/node.h"
#include "pipeline/timeline.h"

namespace qTarnel {

class qtnCMp4Mux final : public qtnCNodeBase {
 public:
  qtnCMp4Mux();
  // Finishes the open file, but can tell only the log of a failure.
  ~qtnCMp4Mux() override;

  result_t SetParam(uint32_t id, void* value) override;

  result_t HandleMessage(uint32_t msg, void* block);
  result_t WriteSample(sample_if& sample);
  // Of the open file.
  sample_counts_t Counts() const { return file_ ? file_->Counts() : sample_counts_t{}; }

 private:
  static constexpr int32_t kWarningsPerFile = 10;

  bool IsAudioOnly() const { return (mode_ & kMuxAudioOnly) != 0; }
  bool IsSingleOutput() const { return (mode_ & kMuxSingleOutput) != 0; }

  result_t OpenNext();
  result_t OpenOutput();
  result_t CloseOutput();
  void AnnounceName(const std::string& path);
  bool IsParticipant() const;
  // The usual name, and the plain one for when that cannot be created.
  output_name_t PrimaryName(const folder_settings_t& settings) const;
  output_name_t ParticipantName(const folder_settings_t& settings) const;
  // The files that must be free, beside this one's, for a number to be.
  output_name_t::group_t Group(const folder_settings_t& settings,
                               const output_name_t::rule_t& rule) const;
  // That of the meeting's segment, once one of its files has one.
  std::optional<uint32_t> SegmentNumber(const folder_settings_t& settings) const;
  void KeepSegmentNumber(const folder_settings_t& settings) const;
  output_name_t FallbackName(const folder_settings_t& settings) const;

  result_t WriteAudio(sample_if& sample);
  result_t WriteVideo(sample_if& sample);
  result_t CheckStartOfVideo(const video_frame_side_t& side);
  // From milliseconds to the file's timescale.
  uint32_t MovieDuration(int64_t duration, const video_frame_side_t& side);

  uint32_t mode_ = 0;
  timeline_t* timeline_ = nullptr;
  extent_t single_output_size_;
  bool old_recording_ = false;

  std::optional<output_file_t> file_;
  bool has_plain_name_ = false;  // of the open file
  int32_t file_counter_ = 0;
  int32_t segment_ = -1;  // of the meeting, whose files share a number
  log_budget_t duration_warnings_{kWarningsPerFile};
  bool had_key_frame_ = false;
  log_budget_t start_refusals_{1};
};

}  // namespace qTarnel
