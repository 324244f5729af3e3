// A node's ports. Data is pushed: delivering on an output port calls every connected input port
// on the same thread. Ports take no locks, and are connected only while nothing is delivered.
#pragma once

#include <vector>

#include "foundation/no_copy.h"
#include "foundation/result.h"
#include "pipeline/media_type.h"
#include "pipeline/messages.h"
#include "pipeline/sample.h"

namespace qTarnel {

class qtnINode;

enum PortDirection : uint32_t { QTN_PORT_INPUT = 1, QTN_PORT_OUTPUT = 2 };

// How many input ports an output port may feed.
enum class Peers { kOne, kMany };

class qtnINodePort : public qtnIMsgCallBack {
 public:
  virtual qtnINode& GetNode() const = 0;
  virtual PortDirection GetDirection() const = 0;
  virtual media_type_t GetMediaType() const = 0;
  virtual int32_t GetConnectionCount() const = 0;
  // Null for an index out of range.
  virtual qtnINodePort* GetConnection(int32_t index) const = 0;
  // Makes this output port feed an input port whose media type overlaps its own.
  virtual result_t Connect(qtnINodePort* peer) = 0;
  // An output port also disconnects its peers, so producers are destroyed before their consumers.
  virtual void DisconnectAll() = 0;
  virtual result_t AcceptConnection(qtnINodePort& from) = 0;
  // Stops at the first receiver that fails.
  virtual result_t Deliver(sample_if* sample) = 0;
  virtual result_t Receive(sample_if* sample) = 0;
};

// An output port as it stands. An input port overrides `Receive`, and `OnMsg` for the messages
// that concern it.
class qtnCNodePortBase : public qtnINodePort, no_copy {
 public:
  qtnCNodePortBase(qtnINode& owner, PortDirection direction, media_type_t media_type,
                   Peers peers = Peers::kOne);
  ~qtnCNodePortBase() override;

  // Passes a message on in its block's direction: along the connections, or across the node to
  // the first port on its other side that takes it.
  uint32_t OnMsg(uint32_t msg, void* block) override;

  qtnINode& GetNode() const override { return owner_; }
  PortDirection GetDirection() const override { return direction_; }
  media_type_t GetMediaType() const override { return media_type_; }
  int32_t GetConnectionCount() const override { return std::ssize(connections_); }
  qtnINodePort* GetConnection(int32_t index) const override;
  result_t Connect(qtnINodePort* peer) override;
  void DisconnectAll() override;
  result_t AcceptConnection(qtnINodePort& from) override;
  result_t Deliver(sample_if* sample) override;
  // Only checks the call.
  result_t Receive(sample_if* sample) override;

 private:
  result_t CrossNode(uint32_t msg, void* block);

  qtnINode& owner_;
  const PortDirection direction_;
  const media_type_t media_type_;
  const Peers peers_;
  std::vector<qtnINodePort*> connections_;
};

// Sends a message downstream from a port, or into an input port as its producer would.
result_t SendDownstream(qtnINodePort& port, uint32_t msg, void* payload);

}  // namespace qTarnel
