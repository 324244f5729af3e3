// The two ends of a pipeline, for testing the nodes between them. Declare the sink first and the
// source last: producers must be destroyed before their consumers.
#pragma once

#include <vector>

#include "pipeline/node.h"

namespace qTarnel {

// Has one output port for each media type, which the test delivers on.
class test_source_t : public qtnCNodeBase {
 public:
  explicit test_source_t(const std::vector<media_type_t>& types) : qtnCNodeBase("test.source") {
    for (const media_type_t type : types) {
      AddPort<qtnCNodePortBase>(*this, QTN_PORT_OUTPUT, type, Peers::kMany);
    }
  }
};

// Keeps a copy of every sample and the id of every message that reaches it.
class test_sink_t : public qtnCNodeBase {
 public:
  explicit test_sink_t(const std::vector<media_type_t>& types) : qtnCNodeBase("test.sink") {
    for (const media_type_t type : types) AddPort<port_t>(*this, type);
  }

  std::vector<sample_ptr_t> samples;
  std::vector<uint32_t> messages;
  result_t answer = kOk;  // to samples and messages

 private:
  class port_t : public qtnCNodePortBase {
   public:
    port_t(test_sink_t& sink, media_type_t type)
        : qtnCNodePortBase(sink, QTN_PORT_INPUT, type), sink_(sink) {}

    result_t Receive(sample_if* sample) override {
      QTN_RETURN_IF_FAILED(sink_.samples.emplace_back(MakeSample())->CopyFrom(*sample));
      return sink_.answer;
    }

    uint32_t OnMsg(uint32_t msg, void* /*block*/) override {
      sink_.messages.push_back(msg);
      return sink_.answer;
    }

   private:
    test_sink_t& sink_;
  };
};

}  // namespace qTarnel
