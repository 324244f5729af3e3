// The log file, and the host's own trace sink.
#pragma once

#include <cstdarg>
#include <memory>
#include <string>

#include "foundation/file.h"
#include "foundation/thread.h"
#include "tarnel/callbacks.h"

namespace qTarnel {

// Trace levels beside the public ones.
inline constexpr uint32_t kTraceHeader = 0x10000;  // written bare
inline constexpr uint32_t kTraceLine = 0x20000;    // written after a time stamp
// Like a line, and marked as a notice: what the run chose, at no loss to the meeting. A reader of
// the log tells it from an error by the mark.
inline constexpr uint32_t kTraceNotice = 0x40000;
inline constexpr uint32_t kTraceAll = 0xFFFFFFFF;

// A log file that moves on to a numbered successor when it is full. Any thread may write to it.
class qtnCNativeTrace : public qtnITraceCallBack, no_copy {
 public:
  static constexpr uint32_t kMaxLines = 307200;

  qtnCNativeTrace(const std::string& folder, const std::string& name,
                  uint32_t max_lines = kMaxLines);

  uint32_t Trace(uint8_t module, uint32_t level, const char* text, int32_t length) override;

 private:
  result_t Rotate();

  const uint32_t max_lines_;
  mutex_t lock_;  // guards the members below
  std::unique_ptr<io_write_t> file_;
  uint32_t file_index_ = 0;
  uint32_t line_count_ = 0;
};

// Formats a line, cut to 2046 characters, for a sink whose `mask` takes the `level`.
void TraceFormat(qtnITraceCallBack* sink, uint8_t module, uint32_t mask, uint32_t level,
                 const char* format, va_list arguments);

// The host's sink, which Tarnel only hands on to the codec module. The host owns it.
void SetTraceCallBack(qtnITraceCallBack* sink);
qtnITraceCallBack* GetTraceCallBack();

}  // namespace qTarnel
