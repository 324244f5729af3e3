#include "codec/reporter.h"

#include <array>
#include <cstring>
#include <mutex>

namespace qpk {
namespace {

constexpr size_t kComponents = 3;

struct tracing_t {
  std::mutex mutex;  // guards the rest
  std::array<qtnITraceCallBack*, kComponents> sinks = {};
  int users = 0;
};

constinit tracing_t tracing;

qtnITraceCallBack* TraceSink(Component component) {
  const std::lock_guard lock(tracing.mutex);
  return tracing.sinks[static_cast<size_t>(component)];
}

}  // namespace

void SetTraceSink(Component component, qtnITraceCallBack* sink) {
  const std::lock_guard lock(tracing.mutex);
  tracing.sinks[static_cast<size_t>(component)] = sink;
}

void AddUser() {
  const std::lock_guard lock(tracing.mutex);
  ++tracing.users;
}

bool RemoveUser() {
  const std::lock_guard lock(tracing.mutex);
  if (tracing.users > 0) --tracing.users;
  if (tracing.users > 0) return false;
  tracing.sinks = {};
  return true;
}

void reporter_t::Report(const char* text) const noexcept {
  try {
    if (owner_ != nullptr) owner_->OnEvent(QPK_EVENT_ERROR, text);
    if (qtnITraceCallBack* sink = TraceSink(component_)) {
      sink->Trace(static_cast<uint8_t>(component_), QTN_TRACE_ERROR, text,
                  static_cast<int32_t>(std::strlen(text) + 1));
    }
  } catch (...) {
    // The result still tells of the failure.
  }
}

}  // namespace qpk
