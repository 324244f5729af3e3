// A pipeline node: a source, a transcoder or a sink, set up through numbered parameters. Its graph
// owns it, and it owns its ports.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/folder_settings.h"
#include "pipeline/port.h"

namespace qTarnel {

enum NodeState : uint32_t {
  QTN_STATE_CREATED = 0,
  QTN_STATE_INIT = 1,   // create the ports and any thread, open the inputs
  QTN_STATE_STOP = 2,   // end and join the thread
  QTN_STATE_PAUSE = 3,  // stay idle
  QTN_STATE_RUN = 4,
};

// Parameter ids, with what the value points to. A node ignores the ids it does not know, and only
// borrows what it is pointed to.
inline constexpr uint32_t QTN_PARAM_MSG_SINK = 3;                  // qtnIMsgCallBack
inline constexpr uint32_t QTN_PARAM_HOST_OPTION = 214;             // int32_t
inline constexpr uint32_t QTN_PARAM_STATE = 0x60000001;            // NodeState
inline constexpr uint32_t QTN_PARAM_TIMELINE = 0x60000002;         // timeline_t
inline constexpr uint32_t QTN_PARAM_FOLDER_SETTINGS = 0x60000003;  // folder_settings_t
inline constexpr uint32_t QTN_PARAM_READER_SET = 0x6000000b;       // record_reader_set_t
inline constexpr uint32_t QTN_PARAM_NODE_CONFIG = 0x6000000e;      // node_config_t, copied
inline constexpr uint32_t QTN_PARAM_SUB_FOLDER = 0x60000013;       // text; no node reads it

// A parameter's value, which is not null, as the type that its id promises.
template <typename T>
T& ValueAs(void* value) {
  return *static_cast<T*>(value);
}

// Bits of a muxer's mode.
inline constexpr uint32_t kMuxSingleOutput = 0x1;
inline constexpr uint32_t kMuxAudioOnly = 0x2;
// The multi-channel video node's mode when it makes frames for ticks rather than for packets.
inline constexpr uint32_t kComposeOnTicks = 1;

struct node_config_t {
  int32_t id = QTN_NO_CHANNEL;  // a participant's muxer: the participant
  uint32_t mode = 0;
  int64_t value = 0;  // a participant's muxer: the segment's index
  std::string name;   // a participant's muxer: the participant's name
};

class qtnINode {
 public:
  virtual ~qtnINode() = default;

  virtual const std::string& GetName() const = 0;
  virtual void SetName(std::string_view name) = 0;
  virtual int32_t GetPortCount() const = 0;
  // Null for an index out of range.
  virtual qtnINodePort* GetPort(int32_t index) const = 0;
  virtual result_t GetParam(uint32_t id, uint32_t* out) const = 0;
  virtual result_t SetParam(uint32_t id, void* value) = 0;
  // Nothing until the node has been given a place in a graph.
  virtual std::optional<int32_t> GetLevel() const = 0;
  virtual result_t SetLevel(int32_t level) = 0;
  // Sends a message downstream from every port in turn, and stops at the first failure.
  virtual result_t Broadcast(uint32_t msg, void* payload) = 0;

  result_t SetState(NodeState state) { return SetParam(QTN_PARAM_STATE, &state); }
};

// What all nodes share. A concrete node overrides `SetParam` and calls this one first.
class qtnCNodeBase : public qtnINode, no_copy {
 public:
  const std::string& GetName() const override { return name_; }
  void SetName(std::string_view name) override { name_ = name; }
  int32_t GetPortCount() const override { return std::ssize(ports_); }
  qtnINodePort* GetPort(int32_t index) const override;
  result_t GetParam(uint32_t id, uint32_t* out) const override;
  result_t SetParam(uint32_t id, void* value) override;
  std::optional<int32_t> GetLevel() const override { return level_; }
  result_t SetLevel(int32_t level) override;
  result_t Broadcast(uint32_t msg, void* payload) override;

 protected:
  explicit qtnCNodeBase(std::string_view module_name) : name_(module_name) {}

  template <typename Port, typename... Arguments>
  Port& AddPort(Arguments&&... arguments) {
    ports_.push_back(std::make_unique<Port>(std::forward<Arguments>(arguments)...));
    return static_cast<Port&>(*ports_.back());
  }

  // The state that a `SetParam` call asks for, when it is about the state.
  static std::optional<NodeState> RequestedState(uint32_t id, const void* value);
  // For nodes that know no other state: true, and the state taken, for the first request to
  // initialise.
  bool TakeInitState(uint32_t id, const void* value);

  std::atomic<NodeState> state_ = QTN_STATE_CREATED;  // written by the concrete node
  node_config_t config_;
  const folder_settings_t* folder_settings_ = nullptr;
  qtnIMsgCallBack* message_sink_ = nullptr;  // takes status and progress

 private:
  std::string name_;
  std::optional<int32_t> level_;
  std::vector<std::unique_ptr<qtnINodePort>> ports_;
};

}  // namespace qTarnel
