// The live-recording node: owns the engine and the thread that drains it, and reports statistics
// and failures to its message sink from that thread.
//
// One thread at a time sets states, settings and QTN_PARAM_REC_OPEN, which may wait for the disk.
// Any thread may give it samples and the engine's commands, which never do.
#pragma once

#include <memory>
#include <mutex>

#include "foundation/thread.h"
#include "pipeline/node.h"
#include "recording/writer/record_engine.h"

namespace qTarnel {

class qtnCStreamRender : public qtnCNodeBase, runable_if {
 public:
  qtnCStreamRender();
  ~qtnCStreamRender() override;

  // Stopping closes the engine, and fails when its last writes, the close or the tags did.
  result_t SetParam(uint32_t id, void* value) override;
  // Queues a copy of the sample on the channel that it belongs to.
  result_t Record(sample_if& sample);

 private:
  result_t Apply(uint32_t id, void* value);
  void Run() override;
  void Report(const record_engine_t& engine, result_t code);

  result_t ChangeState(NodeState state);
  result_t Initialise();
  result_t Stop();
  result_t OpenEngine(const open_block_t& block);
  std::shared_ptr<record_engine_t> Engine() const;

  record_engine_t::stores_t stores_;
  SeparateAudio separate_audio_ = SeparateAudio::kOff;

  // Whoever uses the engine holds a share in it, since the next Start replaces it.
  mutable std::mutex engine_lock_;  // guards the pointer
  std::shared_ptr<record_engine_t> engine_;

  wakeup_t wakeup_;
  runable_t thread_{*this};
};

class qtnCStreamRenderPort : public qtnCNodePortBase {
 public:
  qtnCStreamRenderPort(qtnCStreamRender& node, media_type_t media_type)
      : qtnCNodePortBase(node, QTN_PORT_INPUT, media_type), node_(node) {}

  result_t Receive(sample_if* sample) override;

 private:
  qtnCStreamRender& node_;
};

}  // namespace qTarnel
