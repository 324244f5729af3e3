#include "foundation/log.h"

#include <cerrno>
#include <filesystem>

#include "foundation/clock.h"
#include "foundation/native_trace.h"
#include "foundation/platform/system_info.h"
#include "foundation/text.h"

namespace qTarnel {
namespace {

constexpr uint8_t kOwnModule = 0;

thread_local std::shared_ptr<task_logger_t> current_logger;

std::string LogFileName() {
  const date_time_t now = GetLocalDateTime();
  return Format("%s_%4d%02d%02d_%02d%03d_%u.log", "dwrcrash_xcodeerror", now.year, now.month,
                now.day, now.second, now.millisecond, CurrentProcessId());
}

}  // namespace

void task_logger_t::SetFolder(const std::string& folder, uint32_t task_id) {
  const std::lock_guard lock(lock_);
  folder_ = WithFinalSlash(folder);
  task_id_ = task_id;
}

void task_logger_t::Write(uint32_t level, const char* format, va_list arguments) {
  const std::lock_guard lock(lock_);
  if (std::exchange(header_pending_, false)) OpenLogFile();
  TraceFormat(sink_.get(), kOwnModule, kTraceAll, level, format, arguments);
}

void task_logger_t::CloseIfClean() {
  const std::lock_guard lock(lock_);
  sink_.reset();
}

void task_logger_t::OpenLogFile() {
  const std::string log_folder = GetDiagnosticReportsDir();
  std::error_code reported_when_opening;
  std::filesystem::create_directories(log_folder, reported_when_opening);

  // A name tells the time only to the millisecond, and two runs may fail in the same one.
  static std::mutex naming;
  const std::lock_guard lock(naming);
  std::string name = LogFileName();
  while (std::filesystem::exists(log_folder + name, reported_when_opening)) name = LogFileName();
  sink_ = std::make_unique<qtnCNativeTrace>(log_folder, name);

  const std::string header = Format("task %d-%s: %s", task_id_, TARNEL_VERSION, folder_.c_str());
  sink_->Trace(kOwnModule, kTraceHeader, header.c_str(), static_cast<int32_t>(header.size() + 1));
}

std::shared_ptr<task_logger_t> CurrentTaskLogger() { return current_logger; }

current_logger_scope_t::current_logger_scope_t(std::shared_ptr<task_logger_t> logger)
    : previous_(std::exchange(current_logger, std::move(logger))) {}

current_logger_scope_t::~current_logger_scope_t() { current_logger = std::move(previous_); }

void qtn_log(uint32_t level, LogFlag flag, const char* format, va_list arguments) {
  if (current_logger == nullptr) return;
  current_logger->Raise(flag);

  const int saved_errno = errno;
  Guarded([&] {
    current_logger->Write(level, format, arguments);
    return kOk;
  });
  errno = saved_errno;
}

void LogError(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  qtn_log(kTraceLine, LogFlag::kError, format, arguments);
  va_end(arguments);
}

void LogNotice(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  qtn_log(kTraceNotice, LogFlag::kNotice, format, arguments);
  va_end(arguments);
}

void MarkRunFailed() {
  if (current_logger != nullptr) current_logger->Raise(LogFlag::kError);
}

}  // namespace qTarnel
