// Finds out who is who in a recording, for the index and for the separate-audio source.
#pragma once

#include "recording/index/chunk_walker.h"
#include "recording/store/userid_table.h"

namespace qTarnel {

// Walks the whole event file. With the host's identity option, a recording without any user id
// gets one for each channel id that has a name.
userid_table_t ScanIdentities(chunk_walker_t& chunks, uint32_t identity_option);

}  // namespace qTarnel
