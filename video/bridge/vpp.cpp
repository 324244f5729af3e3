/*
 * Creates and initialises the processor, with a site of its own for each failure; the module's
 * answer outlives the `Close` after a failed start.
 */
#include "video/bridge/vpp.h"

namespace qTarnel {

result_t vpp_t::Open(const qpk_lib_t& lib, vpp_sites_t sites) {
  Close();
  vpp_ = lib.CreateVpp();
  if (!IsOpen()) return Result(sites.not_created, Kind::kVppFailed);

  const qpkOwner nobody{};
  if (Keep(vpp_->Initialize(&nobody, 0))) return kOk;
  Close();
  return Result(sites.not_initialised, Kind::kVppFailed);
}

void vpp_t::Close() {
  if (IsOpen()) vpp_->Uninitialize();
  vpp_.reset();
}

}  // namespace qTarnel
