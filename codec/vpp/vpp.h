// The picture processor behind qpkIVpp.
#pragma once

#include <deque>
#include <memory>

#include "codec/reporter.h"
#include "codec/vpp/flash_detector.h"
#include "codec/vpp/second_stream.h"
#include "qpk/vpp.h"

namespace qpk {

// The picture operations and options go through Run, while Initialize and Uninitialize bypass it,
// since they make and drop the state it requires.
class vpp_t final : public qpkIVpp {
 public:
  qpkResult Initialize(const qpkOwner* owner, int32_t mode) override;
  qpkResult Uninitialize() override;
  qpkResult Process(uint32_t feature, const qpkPicture* in, qpkPicture* out) override;
  qpkResult SetOption(uint32_t code, const void* value) override;
  qpkResult GetOption(uint32_t feature, const void* in, void* out) override;
  qpkResult Control(uint32_t code, const void* in, void* out) override;
  qpkResult Execute(uint32_t feature, uint32_t operation, const void* in, void* out) override;

 private:
  // All that lives from `Initialize` to `Uninitialize`.
  struct state_t {
    qpkRotation rotation = QPK_ROTATION_0;
    scaler_t scaler;
    second_stream_painter_t second_stream;
    // In the order of the queries at one time. The list is kept when the time changes, because
    // each detector needs its screen's past, and a deque grows without moving those it holds.
    std::deque<flash_detector_t> screens;
    // Empty until GetOption sets it; QueryFlash refuses until then.
    std::optional<int64_t> flash_time_ms;
    size_t screens_queried = 0;  // at that time
  };

  // Calls `body` only while state_ exists, so bodies may use state_ without a check.
  template <typename Body>
  qpkResult Run(Body&& body) {
    return reporter_.Run([&] { return state_ ? body() : kNotInitialized; });
  }

  status_t ControlPicture(uint32_t code, const void* in, const qpkPicture& out);
  status_t Scale(const qpkPicture& in, const qpkPicture& out);
  status_t ExtractAlpha(const qpkPicture& in, const qpkPicture& out);
  status_t QueryFlash(const qpkPicture& in, const qpkFlashAnswer& answer);
  status_t Steady(const qpkPicture& in, const qpkPicture& out);

  reporter_t reporter_{Component::kVpp};
  std::unique_ptr<state_t> state_;
};

}  // namespace qpk
