/*
 * Keeps the settings and ports that nodes share; acting on a requested state is left to the
 * concrete node, which can read it through `RequestedState` or `TakeInitState`.
 */
#include "pipeline/node.h"

namespace qTarnel {

qtnINodePort* qtnCNodeBase::GetPort(int32_t index) const {
  return index >= 0 && index < std::ssize(ports_) ? ports_[index].get() : nullptr;
}

result_t qtnCNodeBase::GetParam(uint32_t id, uint32_t* out) const {
  if (out == nullptr) return Result(Kind::kBadIndex);
  // Other ids also return kOk but leave `*out` as it was.
  if (id == QTN_PARAM_STATE) *out = state_;
  return kOk;
}

result_t qtnCNodeBase::SetParam(uint32_t id, void* value) {
  // Stored before the null check, because a null sink is valid and means none; for the other ids
  // null changes nothing.
  if (id == QTN_PARAM_MSG_SINK) message_sink_ = static_cast<qtnIMsgCallBack*>(value);
  if (value == nullptr) return kOk;
  if (id == QTN_PARAM_FOLDER_SETTINGS) folder_settings_ = static_cast<folder_settings_t*>(value);
  if (id == QTN_PARAM_NODE_CONFIG) config_ = *static_cast<node_config_t*>(value);
  return kOk;
}

result_t qtnCNodeBase::SetLevel(int32_t level) {
  if (level < 0) return Result(Kind::kBadIndex);
  level_ = level;
  return kOk;
}

result_t qtnCNodeBase::Broadcast(uint32_t msg, void* payload) {
  result_t result = kOk;
  for (const auto& port : ports_) {
    result = SendDownstream(*port, msg, payload);
    if (Failed(result)) break;
  }
  return result;
}

std::optional<NodeState> qtnCNodeBase::RequestedState(uint32_t id, const void* value) {
  if (id != QTN_PARAM_STATE || value == nullptr) return std::nullopt;
  return *static_cast<const NodeState*>(value);
}

bool qtnCNodeBase::TakeInitState(uint32_t id, const void* value) {
  // An absent request also differs from `QTN_STATE_INIT`, so calls about other parameters return
  // false here.
  if (RequestedState(id, value) != QTN_STATE_INIT || state_ != QTN_STATE_CREATED) return false;
  state_ = QTN_STATE_INIT;
  return true;
}

}  // namespace qTarnel
