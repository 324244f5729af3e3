// The nodes of one pipeline, filed by level: 0 the source, 1 the transcoders, 2 the sinks.
//
//   AddNode and InsertNode for each node; SetState(QTN_STATE_INIT), which makes the ports;
//   ConnectAll; SetState(QTN_STATE_RUN).
//
// One thread at a time builds, drives and deletes a graph.
#pragma once

#include <map>
#include <memory>
#include <string_view>

#include "pipeline/node.h"
#include "pipeline/timeline.h"

namespace qTarnel {

// Makes the node of a module name, or null. The classes live above the pipeline, so whoever builds
// a graph brings the table.
using node_factory_t = std::unique_ptr<qtnINode> (*)(std::string_view module_name);

class node_graph_t : no_copy {
 public:
  // The settings and the sink are lent to every node, and outlive the graph.
  node_graph_t(node_factory_t factory, folder_settings_t& folder_settings,
               qtnIMsgCallBack* message_sink);
  // Stops every node, and with it any thread, before it deletes the first.
  ~node_graph_t();

  static result_t CreateNode(std::unique_ptr<qtnINode>& out, node_factory_t factory,
                             std::string_view module_name);
  // Connects every output port of one node to every input port of the other that fits it. Fails
  // only when none does.
  static result_t ConnectNodes(qtnINode& producer, qtnINode& consumer);

  // Creates a node for this graph. It is the caller's until `InsertNode` files it.
  result_t AddNode(std::unique_ptr<qtnINode>& out, std::string_view module_name, int32_t level);
  result_t InsertNode(std::unique_ptr<qtnINode> node);
  result_t FindNode(qtnINode*& out, std::string_view module_name) const;
  // Connects each level to the next, from level 0 up to the first that is empty.
  result_t ConnectAll();
  // By level, then in the order of filing; stops at the first node that refuses.
  result_t SetState(NodeState state);

 private:
  const node_factory_t factory_;
  folder_settings_t& folder_settings_;
  qtnIMsgCallBack* const message_sink_;
  timeline_t timeline_;
  std::multimap<int32_t, std::unique_ptr<qtnINode>> nodes_;
};

}  // namespace qTarnel
