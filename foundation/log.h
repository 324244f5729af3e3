// The log of a conversion run. An error in it keeps the run's raw files.
//
// Each thread has its own current logger: the converter's worker makes its run's logger current,
// and every thread started from there inherits it. So two runs in one process never see each
// other's errors, and a thread outside any run logs nothing.
//
// A line is a component's tag, the frozen number of its site, and values:
//   LogError("[M%d]:%d,%d", 114, errno, result);
#pragma once

#include <atomic>
#include <cinttypes>
#include <cstdarg>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "foundation/no_copy.h"
#include "foundation/result.h"
#include "tarnel/callbacks.h"

namespace qTarnel {

enum class LogFlag : uint32_t { kNotice = 2, kError = 4 };

// The file is created by the first line, so a run that logs nothing leaves none.
class task_logger_t : no_copy {
 public:
  // Names the task in the file's header line.
  void SetFolder(const std::string& folder, uint32_t task_id);
  void Write(uint32_t level, const char* format, va_list arguments);
  // Ends the run: closes the file, if there is one, and leaves it on disk.
  void CloseIfClean();

  void Raise(LogFlag flag) { flags_ |= static_cast<uint32_t>(flag); }
  bool Has(LogFlag flag) const { return (flags_ & static_cast<uint32_t>(flag)) != 0; }

 private:
  void OpenLogFile();

  std::atomic<uint32_t> flags_ = 0;
  std::mutex lock_;  // guards the members below
  std::unique_ptr<qtnITraceCallBack> sink_;
  std::string folder_;
  uint32_t task_id_ = 0;
  bool header_pending_ = true;
};

// Null outside a run.
std::shared_ptr<task_logger_t> CurrentTaskLogger();

// Makes a logger the calling thread's current one for as long as the scope lasts.
class current_logger_scope_t : no_copy {
 public:
  explicit current_logger_scope_t(std::shared_ptr<task_logger_t> logger);
  ~current_logger_scope_t();

 private:
  std::shared_ptr<task_logger_t> previous_;
};

// These leave errno alone, which later lines may still want to quote.
void qtn_log(uint32_t level, LogFlag flag, const char* format, va_list arguments);
[[gnu::format(printf, 1, 2)]] void LogError(const char* format, ...);
[[gnu::format(printf, 1, 2)]] void LogNotice(const char* format, ...);

// Counts as an error of the run without writing a line.
void MarkRunFailed();

// Lets a site log a failure only when it differs from the one it logged last. A throttle is a
// member of an object that belongs to one run, never a static: it must not hide an error from the
// next run.
class log_throttle_t {
 public:
  bool IsNewFailure(result_t result) {
    return Failed(result) && std::exchange(last_, result) != result;
  }
  void Reset() { last_ = kOk; }

 private:
  result_t last_ = kOk;
};

// Lets a site log a fixed number of lines. Like a throttle, it belongs to one run.
class log_budget_t {
 public:
  explicit log_budget_t(int32_t lines) : left_(lines) {}

  bool Spend() {
    if (left_ < 1) return false;
    --left_;
    return true;
  }
  int32_t Left() const { return left_; }

 private:
  int32_t left_;
};

}  // namespace qTarnel
