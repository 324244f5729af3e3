/*
 * Builds a pipeline from nodes filed in an ordered multimap, so passes over them run from source
 * to sink. `AddNode` gives a node its level and the shared settings, `InsertNode` files it under
 * that level, and `ConnectAll` joins neighbouring levels. Connecting works on the ports that exist
 * by then, so the nodes must be initialised first.
 */
#include "pipeline/node_graph.h"

#include <utility>

namespace qTarnel {

node_graph_t::node_graph_t(node_factory_t factory, folder_settings_t& folder_settings,
                           qtnIMsgCallBack* message_sink)
    : factory_(factory), folder_settings_(folder_settings), message_sink_(message_sink) {}

node_graph_t::~node_graph_t() {
  for (auto& [level, node] : nodes_) node->SetState(QTN_STATE_STOP);
  // Producers go first: they may still deliver what they hold.
  for (auto& [level, node] : nodes_) node.reset();
}

result_t node_graph_t::CreateNode(std::unique_ptr<qtnINode>& out, node_factory_t factory,
                                  std::string_view module_name) {
  out = factory(module_name);
  return out != nullptr ? kOk : Result(0x67, Kind::kCreateFailed);
}

result_t node_graph_t::ConnectNodes(qtnINode& producer, qtnINode& consumer) {
  bool connected = false;
  result_t result = kOk;
  for (int32_t from = 0; from < producer.GetPortCount(); ++from) {
    for (int32_t to = 0; to < consumer.GetPortCount(); ++to) {
      result = producer.GetPort(from)->Connect(consumer.GetPort(to));
      connected = connected || Succeeded(result);
    }
  }
  // Pairs that do not fit are expected to fail, so one success is enough; otherwise the last
  // pair's failure is returned.
  return connected ? kOk : result;
}

result_t node_graph_t::AddNode(std::unique_ptr<qtnINode>& out, std::string_view module_name,
                               int32_t level) {
  if (Failed(CreateNode(out, factory_, module_name))) return Result(0x7E, Kind::kCreateFailed);
  QTN_RETURN_IF_FAILED(out->SetLevel(level));
  QTN_RETURN_IF_FAILED(out->SetParam(QTN_PARAM_MSG_SINK, message_sink_));
  QTN_RETURN_IF_FAILED(out->SetParam(QTN_PARAM_FOLDER_SETTINGS, &folder_settings_));
  return out->SetParam(QTN_PARAM_TIMELINE, &timeline_);
}

result_t node_graph_t::InsertNode(std::unique_ptr<qtnINode> node) {
  if (node == nullptr) return Result(0x9A, Kind::kNullPointer);
  const std::optional<int32_t> level = node->GetLevel();
  // `AddNode` has set the level. A node refused here is destroyed, as the argument owns it.
  if (!level) return Result(Kind::kBadIndex);
  nodes_.emplace(*level, std::move(node));
  return kOk;
}

result_t node_graph_t::FindNode(qtnINode*& out, std::string_view module_name) const {
  out = nullptr;
  for (const auto& [level, node] : nodes_) {
    if (node->GetName() != module_name) continue;
    out = node.get();
    return kOk;
  }
  return Result(0x94, Kind::kNullPointer);
}

result_t node_graph_t::ConnectAll() {
  if (nodes_.size() < 2) return Result(0xBD, Kind::kNothingToDo);
  for (const auto& [level, producer] : nodes_) {
    // With levels 0, 1 and 3, level 0 connects to 1, level 1 finds nothing at 2, and level 3 ends
    // the loop because 2 is empty.
    const bool after_gap = level > 0 && !nodes_.contains(level - 1);
    if (after_gap) break;
    const auto [first, end] = nodes_.equal_range(level + 1);
    for (auto consumer = first; consumer != end; ++consumer) {
      // The result is dropped, so neighbours without matching ports do not stop the rest.
      ConnectNodes(*producer, *consumer->second);
    }
  }
  return kOk;
}

result_t node_graph_t::SetState(NodeState state) {
  result_t result = kOk;
  for (auto& [level, node] : nodes_) {
    result = node->SetState(state);
    // Nodes before the one that refused keep the new state; nothing is rolled back.
    if (Failed(result)) break;
  }
  return result;
}

}  // namespace qTarnel
