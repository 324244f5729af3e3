// How the module's inside passes a failure up to the interface call that reports it.
#pragma once

#include "qpk/common.h"

namespace qpk {

struct [[nodiscard]] status_t {
  bool Failed() const { return code != QPK_OK; }

  qpkResult code = QPK_OK;
  const char* text = "";  // a literal
};

inline constexpr status_t kOk;
inline constexpr status_t kNullArgument = {QPK_ERROR_ARGUMENT, "an argument is null"};
inline constexpr status_t kUnknownCode = {QPK_ERROR_UNSUPPORTED, "unknown option or control"};
inline constexpr status_t kNotInitialized = {QPK_ERROR_STATE, "not initialized"};

// A call's untyped argument, not null, as the record it stands for.
template <typename T>
const T& As(const void* argument) {
  return *static_cast<const T*>(argument);
}

// A record that comes with its length, as `T`; null when it is missing or too short to be one.
template <typename T, typename Info>
T* InfoAs(Info* info, uint32_t length) {
  return info != nullptr && length >= sizeof(T) ? static_cast<T*>(info) : nullptr;
}

}  // namespace qpk

#define QPK_RETURN_IF_FAILED(expression)             \
  do {                                               \
    const ::qpk::status_t qpk_status = (expression); \
    if (qpk_status.Failed()) return qpk_status;      \
  } while (false)
