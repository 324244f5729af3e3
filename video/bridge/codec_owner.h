// What the owners of the codec module's decoders and encoders have in common.
#pragma once

#include <string>

#include "foundation/no_copy.h"
#include "foundation/result.h"
#include "qpk/common.h"

namespace qTarnel {

// The module's answer to the last call, and the text of its last error.
struct codec_status_t {
  qpkResult result = QPK_OK;
  std::string message;
};

class codec_owner_t : public qpkIEventCallBack, no_copy {
 public:
  const codec_status_t& Status() const { return status_; }

  uint32_t OnEvent(int32_t kind, const char* text) override;

 protected:
  // `failure_kind` is the kind of result that the module's refusals become.
  explicit codec_owner_t(Kind failure_kind) : failure_kind_(failure_kind) {}

  // Keeps the module's answer, and makes a result of it.
  result_t Check(uint16_t site, qpkResult answer);
  void SetStatus(codec_status_t status) { status_ = std::move(status); }

 private:
  const Kind failure_kind_;
  codec_status_t status_;
};

}  // namespace qTarnel
