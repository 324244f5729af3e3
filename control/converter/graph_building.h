// The graphs of a conversion's two passes. Each builder leaves its graph running; one that fails
// leaves it half-built, for the caller to delete.
#pragma once

#include <memory>

#include "pipeline/node_graph.h"
#include "recording/index/record_reader_set.h"

namespace qTarnel {

// Opens the raw files and scans their index.
result_t OpenReaderSet(std::unique_ptr<record_reader_set_t>& readers,
                       const folder_settings_t& settings, int32_t identity_option);

// The source feeds the audio and video transcoders, and they feed the MP4 and M4A muxers.
result_t BuildConvertGraph(node_graph_t& graph, record_reader_set_t& readers);

// Moves the output folder of the graph's `settings` to "Audio Record/" within it. The source is the
// only node: it builds a pipeline of its own for each participant.
result_t BuildAudioRecordGraph(node_graph_t& graph, folder_settings_t& settings,
                               int32_t identity_option);

}  // namespace qTarnel
