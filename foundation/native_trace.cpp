#include "foundation/native_trace.h"

#include <atomic>
#include <cerrno>

#include "foundation/clock.h"
#include "foundation/platform/system_info.h"
#include "foundation/text.h"

namespace qTarnel {
namespace {

constexpr uint32_t kRotationFiles = 100;
constexpr size_t kLineCapacity = 2047;

std::atomic<qtnITraceCallBack*> host_sink = nullptr;

std::string TimeStamp() {
  const date_time_t now = GetLocalDateTime();
  return Format("%02d/%02d/%4d %02d:%02d:%02d:%03d", now.month, now.day, now.year, now.hour,
                now.minute, now.second, now.millisecond);
}

std::string ThreadPrefix(const char* level_name) {
  return Format("%s %s [%u]\t%s ", TimeStamp().c_str(), "Tarnel", CurrentThreadId(), level_name);
}

std::string Prefix(uint32_t level) {
  switch (level) {
    case QTN_TRACE_DEBUG:
      return ThreadPrefix("DEBUG");
    case QTN_TRACE_INFO:
      return ThreadPrefix("INFO");
    case QTN_TRACE_WARNING:
      return ThreadPrefix("WARNING");
    case QTN_TRACE_ERROR:
      return ThreadPrefix("ERROR");
    case kTraceLine:
      return TimeStamp() + " : ";
    case kTraceNotice:
      return TimeStamp() + " notice : ";
    default:
      return {};
  }
}

}  // namespace

qtnCNativeTrace::qtnCNativeTrace(const std::string& folder, const std::string& name,
                                 uint32_t max_lines)
    : max_lines_(max_lines),
      file_(std::make_unique<io_write_t>(WithFinalSlash(folder) + name, WriteMode::kReplace)) {
  if (!file_->IsOpen()) {
    std::printf("qtnCNativeTrace fail open file %s, errno %d\n", file_->Path().c_str(), errno);
  }
}

uint32_t qtnCNativeTrace::Trace(uint8_t /*module*/, uint32_t level, const char* text,
                                int32_t length) {
  const auto_lock_t lock(lock_);
  if (text == nullptr || length == 0 || !file_->IsOpen()) return Result(Kind::kBadIndex);
  file_->Write(TextBytes(Prefix(level) + text + '\n'), Flushing::kNow);
  Rotate();
  return kOk;
}

result_t qtnCNativeTrace::Rotate() {
  if (++line_count_ < max_lines_) return kOk;
  line_count_ = 0;
  file_index_ = (file_index_ + 1) % kRotationFiles;
  const std::string stem = file_->Path().substr(0, file_->Path().rfind('_') + 1);
  file_ = std::make_unique<io_write_t>(stem + Format("%04d.log", file_index_), WriteMode::kReplace);
  return file_->IsOpen() ? kOk : Result(Kind::kLogRotationFailed);
}

void TraceFormat(qtnITraceCallBack* sink, uint8_t module, uint32_t mask, uint32_t level,
                 const char* format, va_list arguments) {
  if (sink == nullptr || (mask & level) == 0) return;
  char line[kLineCapacity];
  if (std::vsnprintf(line, sizeof(line), format, arguments) < 0) line[0] = '\0';
  sink->Trace(module, level, line, static_cast<int32_t>(FieldText(line).size() + 1));
}

void SetTraceCallBack(qtnITraceCallBack* sink) { host_sink = sink; }

qtnITraceCallBack* GetTraceCallBack() { return host_sink; }

}  // namespace qTarnel
