// What the three file sources share: the thread, the walk through a raw file, and the reports.
//
// The thread exists from the node's initialisation, works while the node runs, and ends at the end
// of the file or when the node is stopped. Every node downstream runs on it. Whatever happens, the
// sink hears last of all either a status of 100 %, once the output files are closed, or a status
// below that and then QTN_MSG_ABORT.
#pragma once

#include "foundation/clock.h"
#include "foundation/log.h"
#include "foundation/thread.h"
#include "pipeline/node.h"
#include "pipeline/pcm_format.h"
#include "recording/format/record_reader.h"

namespace qTarnel {

inline constexpr int32_t kAllDone = 100;  // percent
// A lull in the mixed sound up to this long is its packets' unevenness. A longer gap is sound that
// is missing, and every file has silence in its place; unless it is longer than the other bound,
// which is more likely a damaged time.
inline constexpr int64_t kLongestSoundLullMs = 40;
inline constexpr int64_t kLongestSoundGapMs = 3600 * kMsPerSecond;

class source_base_t : public qtnCNodeBase, runable_if {
 public:
  result_t SetParam(uint32_t id, void* value) override;

 protected:
  struct log_site_t {
    const char* tag;
    int32_t line;
  };

  source_base_t(std::string_view module_name, log_site_t progress_site)
      : qtnCNodeBase(module_name), progress_site_(progress_site) {}

  // Creates the ports and opens the input.
  virtual result_t Open() = 0;
  virtual const record_file_t* File() const = 0;
  // Once there is a file.
  virtual bool IsReadToEnd() const { return File()->Percent() >= kAllDone; }
  virtual result_t ReadNext(sample_t*& sample) = 0;

  // A failure of one of these breaks the pass off.
  virtual void BeginOutput() {}
  virtual result_t OnSample(sample_t& sample) = 0;
  virtual result_t OnSegmentEnd() = 0;
  virtual result_t OnSegmentStart(result_t code) = 0;
  // One of these ends the pass.
  virtual result_t FinishOutput() = 0;
  virtual void AbortOutput() = 0;

  // The thread calls the concrete class, whose destructor must therefore stop it.
  void Stop();
  // For work that may take long.
  bool IsStopping() const { return state_ == QTN_STATE_STOP; }

  // A failure is logged, which keeps the raw files, and the first is also in every later report.
  void ReportProgress(result_t result);
  // A sample that a node refused is logged. The host hears only of failures that spoil all the
  // video; a muxer tells of its own when it closes the file.
  void NoteDelivery(result_t result);
  static bool SpoilsOutput(result_t result);

 private:
  result_t Start();
  void Run() override;
  bool WaitForRunState();
  // Kind 3 when the whole file was read, kind 5 when the node was stopped first.
  result_t ReadAll();
  result_t TakeRecord();
  int32_t Percent() const;
  bool LogFailure(result_t result, log_throttle_t& throttle) const;
  void SendStatus(int32_t percent);

  const log_site_t progress_site_;
  int32_t last_percent_ = 0;
  result_t first_failure_ = kOk;
  log_throttle_t progress_throttle_;
  log_throttle_t delivery_throttle_;
  wakeup_t state_changed_;
  runable_t thread_{*this};
};

}  // namespace qTarnel
