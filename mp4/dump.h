#pragma once

#include <string>

#include "pipeline/node.h"

namespace qTarnel {

// A sink for debugging: writes the payloads that it receives, back to back, into "quex_dump.aac"
// and "quex_dump.264" in the output folder. No graph includes it unless a developer adds it.
class qtnCDump final : public qtnCNodeBase {
 public:
  qtnCDump();

  result_t SetParam(uint32_t id, void* value) override;

  // The file for what a producer of this type sends.
  std::string DumpPath(media_type_t type) const;
};

}  // namespace qTarnel
