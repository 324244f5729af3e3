#pragma once

#include "foundation/bytes.h"
#include "foundation/result.h"
#include "pipeline/side_data.h"

namespace qTarnel {

// Describes a whole ADTS frame without a CRC, as the encoder makes them.
result_t ParseAdtsHeader(bytes_t frame, uint32_t sample_rate, aac_side_info_t& side);

}  // namespace qTarnel
