/*
 * Assembles the node graphs of the two passes and starts them. Each builder adds its nodes through
 * Add, from the source towards the muxers, and ends with Launch; the first failure stops it. For
 * the main pass, OpenReaderSet must have succeeded first, and the reader set stays the caller's:
 * the source is handed a bare pointer, and RunMainPass declares the set before the graph so that
 * it is destroyed after it.
 */
#include "control/converter/graph_building.h"

#include "foundation/file_tool.h"
#include "foundation/folder_settings.h"
#include "pipeline/module_names.h"

namespace qTarnel {
namespace {

constexpr int32_t kSourceLevel = 0;
constexpr int32_t kTranscodeLevel = 1;
constexpr int32_t kMuxLevel = 2;

// `value` is untyped, so what it points to must match what the node expects for `id`.
struct parameter_t {
  uint32_t id;
  void* value;
};

result_t Add(node_graph_t& graph, std::string_view module_name, int32_t level,
             std::optional<parameter_t> parameter = {}) {
  std::unique_ptr<qtnINode> node;
  QTN_RETURN_IF_FAILED(graph.AddNode(node, module_name, level));
  // Set before the node is inserted: a node that refuses its parameter never joins the graph and
  // is deleted here.
  if (parameter) QTN_RETURN_IF_FAILED(node->SetParam(parameter->id, parameter->value));
  return graph.InsertNode(std::move(node));
}

result_t AddInMode(node_graph_t& graph, std::string_view module_name, int32_t level,
                   uint32_t mode) {
  // Lives only until Add returns, and so does the pointer to it.
  node_config_t config = {.mode = mode};
  return Add(graph, module_name, level, parameter_t{QTN_PARAM_NODE_CONFIG, &config});
}

// Runs after the last node is added, as it initialises, connects and starts the graph as a whole.
result_t Launch(node_graph_t& graph) {
  QTN_RETURN_IF_FAILED(graph.SetState(QTN_STATE_INIT));
  QTN_RETURN_IF_FAILED(graph.ConnectAll());
  return graph.SetState(QTN_STATE_RUN);
}

}  // namespace

result_t OpenReaderSet(std::unique_ptr<record_reader_set_t>& readers,
                       const folder_settings_t& settings, int32_t identity_option) {
  result_t result = kOk;
  // The constructor reports failure through `result`, so `readers` is set even then, and callers
  // must go by the result.
  readers = std::make_unique<record_reader_set_t>(settings, result);
  QTN_RETURN_IF_FAILED(result);
  // Has to come before Scan, so that the scan runs with the option set.
  readers->Index().SetIdentityOption(identity_option);
  return readers->Index().Scan();
}

result_t BuildConvertGraph(node_graph_t& graph, record_reader_set_t& readers) {
  // One flag picks both the source and the video transcoder, so the two always match. The audio
  // transcoder is the same for either.
  const bool multi_channel = readers.MediaFile().Version().level >= kMultiChannelLevel;
  QTN_RETURN_IF_FAILED(Add(graph, multi_channel ? kFileSourceMcModule : kFileSourceModule,
                           kSourceLevel, parameter_t{QTN_PARAM_READER_SET, &readers}));
  QTN_RETURN_IF_FAILED(Add(graph, kAudioTranscodeModule, kTranscodeLevel));
  QTN_RETURN_IF_FAILED(
      multi_channel ? AddInMode(graph, kVideoTranscodeMcModule, kTranscodeLevel, kComposeOnTicks)
                    : Add(graph, kVideoTranscodeModule, kTranscodeLevel));
  // The M4A file's muxer comes first, so that at the end of a segment it names its file before the
  // video is named: until then, a stop leaves files that a later run can tell are unfinished.
  QTN_RETURN_IF_FAILED(AddInMode(graph, kMp4MuxModule, kMuxLevel, kMuxAudioOnly));
  QTN_RETURN_IF_FAILED(Add(graph, kMp4MuxModule, kMuxLevel));
  return Launch(graph);
}

result_t BuildAudioRecordGraph(node_graph_t& graph, folder_settings_t& settings,
                               int32_t identity_option) {
  // Changed before the source is added, so that the node is created with the new folder in place.
  // RunSeparateAudioPass passes a copy, which leaves the task's own output folder as it was.
  settings.output_folder += kSeparateAudioFolder;
  if (!file_tool_t::create_dir(settings.output_folder)) return Result(0x71D, Kind::kNotOpen);
  QTN_RETURN_IF_FAILED(Add(graph, kFileSourceAudioModule, kSourceLevel,
                           parameter_t{QTN_PARAM_HOST_OPTION, &identity_option}));
  return Launch(graph);
}

}  // namespace qTarnel
