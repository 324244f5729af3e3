// Owns one of the codec module's picture processors, from `Open` to `Close`.
#pragma once

#include "foundation/result.h"
#include "video/bridge/qpk_lib.h"

namespace qTarnel {

// Every owner reports a failure to open, as Kind::kVppFailed, from sites of its own.
struct vpp_sites_t {
  uint16_t not_created;
  uint16_t not_initialised;
};

class vpp_t : no_copy {
 public:
  ~vpp_t() { Close(); }

  // Closes first. A failure leaves it closed.
  result_t Open(const qpk_lib_t& lib, vpp_sites_t sites);
  void Close();

  bool IsOpen() const { return vpp_ != nullptr; }
  qpkIVpp* Get() const { return vpp_.get(); }
  qpkIVpp* operator->() const { return Get(); }

  // Remembers an answer of the module for `Status`. True when it is a success.
  bool Keep(qpkResult answer) { return (status_ = answer) == QPK_OK; }
  // The last answer that was kept; `Open` keeps its own.
  qpkResult Status() const { return status_; }

 private:
  module_ptr_t<qpkIVpp> vpp_;
  qpkResult status_ = QPK_OK;
};

}  // namespace qTarnel
