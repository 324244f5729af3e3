// The edge of every interface call: no exception passes it, and a failure's text goes to the
// object's owner and to the host's trace sink.
#pragma once

#include <new>

#include "codec/status.h"
#include "tarnel/callbacks.h"

namespace qpk {

// The values are the module numbers in the trace.
enum class Component : uint8_t { kVpp, kDecoder, kEncoder };

// The sinks are process-wide, and are forgotten when the last user of the module has gone.
void SetTraceSink(Component component, qtnITraceCallBack* sink);
void AddUser();
// True when that was the last user.
bool RemoveUser();

class reporter_t {
 public:
  explicit reporter_t(Component component) : component_(component) {}

  void SetOwner(qpkIEventCallBack* owner) { owner_ = owner; }

  template <typename Body>
  qpkResult Run(Body&& body) const noexcept {
    status_t status;
    try {
      status = body();
    } catch (const std::bad_alloc&) {
      status = {QPK_ERROR_MEMORY, "out of memory"};
    } catch (...) {
      status = {QPK_ERROR_CODEC, "unexpected exception"};
    }
    if (status.Failed()) Report(status.text);
    return status.code;
  }

 private:
  void Report(const char* text) const noexcept;

  Component component_;
  qpkIEventCallBack* owner_ = nullptr;
};

}  // namespace qpk
