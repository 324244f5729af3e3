// Making results and passing them on. The kinds and the success rule are public.
#pragma once

#include <new>

#include "tarnel/result.h"

namespace qTarnel {

inline constexpr result_t kOk = 0;

// Hosts and logs quote results, so a site is a frozen number, unique within its component.
constexpr result_t Result(uint16_t site, Kind kind) {
  return uint32_t{site} << 16 | static_cast<uint16_t>(kind);
}

constexpr result_t Result(Kind kind) { return Result(0, kind); }

// For steps that must all run: `first` when it failed, else `second`.
constexpr result_t FirstFailure(result_t first, result_t second) {
  return Failed(first) ? first : second;
}

// What `Poll` tells the host of a result: 0 for successes and for failures that the pipeline gets
// over by itself.
constexpr result_t ResultForHost(result_t result) {
  constexpr Kind kFirstFormatKind{228};
  constexpr Kind kLastFormatKind{355};
  const Kind kind = KindOf(result);
  const bool harmless = Succeeded(result) || kind == Kind::kEndOfData ||
                        kind == Kind::kReservedRecord || kind == Kind::kBadFraming ||
                        kind == Kind::kSkip ||
                        (kind >= kFirstFormatKind && kind <= kLastFormatKind);
  return harmless ? kOk : result;
}

// For a failure that nothing got over. The kinds that `Poll` would hide all say that a raw file
// does not read as it should, so the host hears that the recording is damaged.
constexpr result_t Unfilterable(result_t result) {
  const bool hidden = Failed(result) && ResultForHost(result) == kOk;
  return hidden ? Result(result >> 16, Kind::kDamagedRecording) : result;
}

// Runs `body` and turns an exception into a result. Tarnel throws nothing itself, but the standard
// library does when memory or threads run out, and none of that may reach the host.
template <typename Body>
result_t Guarded(Body&& body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return Result(Kind::kOutOfMemory);
  } catch (...) {
    return Result(Kind::kThreadFailed);
  }
}

}  // namespace qTarnel

#define QTN_RETURN_IF_FAILED(expression)                  \
  do {                                                    \
    const ::qTarnel::result_t qtn_result = (expression);  \
    if (::qTarnel::Failed(qtn_result)) return qtn_result; \
  } while (false)
