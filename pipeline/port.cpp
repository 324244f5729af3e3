/*
 * Links output ports to input ports and passes samples and messages along the links. Both ends
 * list each other: samples and downstream messages follow the output's list, upstream messages the
 * input's. A sample ends at the peer's `Receive`, while a message entering a node goes on to its
 * opposite ports through `CrossNode`.
 */
#include "pipeline/port.h"

#include "pipeline/node.h"

namespace qTarnel {

qtnCNodePortBase::qtnCNodePortBase(qtnINode& owner, PortDirection direction,
                                   media_type_t media_type, Peers peers)
    : owner_(owner), direction_(direction), media_type_(media_type), peers_(peers) {}

qtnCNodePortBase::~qtnCNodePortBase() { qtnCNodePortBase::DisconnectAll(); }

uint32_t qtnCNodePortBase::OnMsg(uint32_t msg, void* block) {
  if (block == nullptr) return Result(0xA5, Kind::kNullPointer);
  const uint32_t kind = static_cast<msg_block_t*>(block)->kind;
  if (kind != QTN_MSG_KIND_DOWN && kind != QTN_MSG_KIND_UP) return kOk;

  // Down on an output, or up on an input, goes to the peers; the other two cases enter the node
  // through `CrossNode`. A port without connections drops the message and returns kOk.
  const bool leaves_node = (kind == QTN_MSG_KIND_DOWN) == (direction_ == QTN_PORT_OUTPUT);
  result_t result = kOk;
  for (qtnINodePort* peer : connections_) {
    result = leaves_node ? peer->OnMsg(msg, block) : CrossNode(msg, block);
    if (Failed(result)) break;
  }
  return result;
}

result_t qtnCNodePortBase::CrossNode(uint32_t msg, void* block) {
  result_t result = kOk;
  for (int32_t index = 0; index < owner_.GetPortCount(); ++index) {
    qtnINodePort* port = owner_.GetPort(index);
    if (port->GetDirection() == direction_) continue;
    result = port->OnMsg(msg, block);
    // Unlike the loops over peers, this one goes on after a failure and ends at the first port
    // that takes the message.
    if (Succeeded(result)) break;
  }
  return result;
}

qtnINodePort* qtnCNodePortBase::GetConnection(int32_t index) const {
  return index >= 0 && index < GetConnectionCount() ? connections_[index] : nullptr;
}

result_t qtnCNodePortBase::Connect(qtnINodePort* peer) {
  if (peer == nullptr) return Result(Kind::kBadIndex);
  if (direction_ != QTN_PORT_OUTPUT) return Result(0x55, Kind::kConnectionFault);
  if (peers_ == Peers::kOne && !connections_.empty()) return Result(0x58, Kind::kConnectionFault);
  if (!media_type_.Overlaps(peer->GetMediaType().mask)) return Result(0x5E, Kind::kWrongType);
  // The peer must accept before it is listed here, so a refusal leaves this list unchanged.
  QTN_RETURN_IF_FAILED(peer->AcceptConnection(*this));
  connections_.push_back(peer);
  return kOk;
}

void qtnCNodePortBase::DisconnectAll() {
  if (direction_ == QTN_PORT_OUTPUT) {
    // A peer clears its whole list without calling back, so this cannot recurse endlessly. An
    // input that goes away does not tell its producer, so producers must be destroyed first.
    for (qtnINodePort* peer : connections_) peer->DisconnectAll();
  }
  connections_.clear();
}

result_t qtnCNodePortBase::AcceptConnection(qtnINodePort& from) {
  if (direction_ != QTN_PORT_INPUT) return Result(Kind::kNotAvailable);
  connections_.push_back(&from);
  return kOk;
}

result_t qtnCNodePortBase::Deliver(sample_if* sample) {
  if (direction_ != QTN_PORT_OUTPUT) return Result(Kind::kNotAvailable);
  if (sample == nullptr || connections_.empty()) return Result(Kind::kBadIndex);
  result_t result = kOk;
  for (qtnINodePort* peer : connections_) {
    result = peer->Receive(sample);
    if (Failed(result)) break;
  }
  return result;
}

result_t qtnCNodePortBase::Receive(sample_if* sample) {
  if (direction_ != QTN_PORT_INPUT) return Result(Kind::kNotAvailable);
  return sample != nullptr ? kOk : Result(Kind::kBadIndex);
}

result_t SendDownstream(qtnINodePort& port, uint32_t msg, void* payload) {
  // The block lives only for this call, so a receiver must not keep its address.
  msg_block_t block = {.kind = QTN_MSG_KIND_DOWN, .payload = payload};
  return port.OnMsg(msg, &block);
}

}  // namespace qTarnel
