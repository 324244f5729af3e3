/*
 * Builds graphs and single ports from small test nodes and checks where samples and messages go
 * and which error comes back. A graph gets its nodes through AddNode and InsertNode, is
 * initialised, and then ConnectAll links the ports of neighbouring levels. After that, samples
 * flow from the source through the relay to the sinks, while messages travel both ways. The sinks
 * record what they receive and return an answer the test can set. The timeline tests stand apart
 * and need no nodes.
 */
#include "pipeline/node_graph.h"

#include <gmock/gmock.h>

#include "tests/support/test_nodes.h"

namespace qTarnel {
namespace {

using testing::ElementsAre;
using testing::SizeIs;

constexpr media_type_t kAudio = {QTN_MEDIA_AUDIO};
constexpr media_type_t kVideo = {QTN_MEDIA_VIDEO};

// Passes video on as it is, and makes its ports only when it is initialised, as real nodes do.
class relay_t : public qtnCNodeBase {
 public:
  relay_t() : qtnCNodeBase("relay") {}

  result_t SetParam(uint32_t id, void* value) override {
    // Ports are added before the base class handles the state, and they do not exist earlier, so
    // ConnectAll has to wait until the graph is initialised.
    if (TakeInitState(id, value)) {
      AddPort<input_t>(*this, QTN_PORT_INPUT, kVideo);
      AddPort<qtnCNodePortBase>(*this, QTN_PORT_OUTPUT, kVideo, Peers::kMany);
    }
    return qtnCNodeBase::SetParam(id, value);
  }

 private:
  struct input_t : qtnCNodePortBase {
    using qtnCNodePortBase::qtnCNodePortBase;
    // Port 1 is the output because SetParam adds it second. Returning the result of Deliver lets
    // an error from a sink reach the source.
    result_t Receive(sample_if* sample) override { return GetNode().GetPort(1)->Deliver(sample); }
  };
};

// Its one output port notes the messages that come back upstream.
class listening_source_t : public qtnCNodeBase {
 public:
  listening_source_t() : qtnCNodeBase("source") { AddPort<output_t>(*this); }

  std::vector<uint32_t> heard;

 private:
  struct output_t : qtnCNodePortBase {
    explicit output_t(listening_source_t& owner)
        : qtnCNodePortBase(owner, QTN_PORT_OUTPUT, kVideo), source(owner) {}
    uint32_t OnMsg(uint32_t msg, void* block) override {
      // Notes just the messages marked as going up; those and the others then get the normal
      // handling of the base class.
      if (static_cast<msg_block_t*>(block)->kind == QTN_MSG_KIND_UP) source.heard.push_back(msg);
      return qtnCNodePortBase::OnMsg(msg, block);
    }
    listening_source_t& source;
  };
};

// An input port and two output ports, all of the base class.
class fork_t : public qtnCNodeBase {
 public:
  fork_t() : qtnCNodeBase("fork") {
    AddPort<qtnCNodePortBase>(*this, QTN_PORT_INPUT, kVideo);
    AddPort<qtnCNodePortBase>(*this, QTN_PORT_OUTPUT, kVideo);
    AddPort<qtnCNodePortBase>(*this, QTN_PORT_OUTPUT, kVideo);
  }
};

std::unique_ptr<qtnINode> MakeTestNode(std::string_view name) {
  if (name == "source") return std::make_unique<listening_source_t>();
  if (name == "relay") return std::make_unique<relay_t>();
  // The order of the types fixes the port numbers: 0 takes audio and 1 takes video.
  if (name == "sink") return std::make_unique<test_sink_t>(std::vector{kAudio, kVideo});
  return nullptr;
}

class NodeGraph : public testing::Test {
 protected:
  template <typename Node>
  Node& Add(std::string_view name, int32_t level) {
    std::unique_ptr<qtnINode> node;
    EXPECT_EQ(graph_.AddNode(node, name, level), kOk);
    // The cast is unchecked, so Node has to be the class that MakeTestNode returns for the name.
    // The reference outlives the move below, which hands over the pointer but leaves the node
    // where it is.
    Node& added = static_cast<Node&>(*node);
    EXPECT_EQ(graph_.InsertNode(std::move(node)), kOk);
    return added;
  }

  folder_settings_t settings_;
  node_graph_t graph_{MakeTestNode, settings_, nullptr};
  sample_t sample_;
};

TEST_F(NodeGraph, CarriesSamplesAndMessagesInBothDirections) {
  // The nodes are added out of order on purpose of the levels: these, not the order of insertion,
  // decide who is connected to whom.
  auto& first = Add<test_sink_t>("sink", 2);
  auto& source = Add<listening_source_t>("source", 0);
  auto& second = Add<test_sink_t>("sink", 2);
  Add<relay_t>("relay", 1);
  ASSERT_EQ(graph_.SetState(QTN_STATE_INIT), kOk);
  ASSERT_EQ(graph_.ConnectAll(), kOk);

  EXPECT_EQ(source.GetPort(0)->Deliver(&sample_), kOk);
  EXPECT_EQ(source.Broadcast(QTN_MSG_SEGMENT, nullptr), kOk);
  EXPECT_THAT(second.samples, SizeIs(1));
  EXPECT_THAT(second.messages, ElementsAre(QTN_MSG_SEGMENT));

  msg_block_t upstream = {.kind = QTN_MSG_KIND_UP};
  // Connection 0 of the sink's video port is the relay's output, so the message enters the relay
  // from below and has to come out at the source.
  EXPECT_EQ(second.GetPort(1)->GetConnection(0)->OnMsg(42, &upstream), kOk);
  EXPECT_THAT(source.heard, testing::Contains(42));

  // Within one output port the peers are served in turn and the first failure ends the round. The
  // second sink therefore still has one sample at the end.
  first.answer = Result(Kind::kIoError);
  EXPECT_EQ(source.GetPort(0)->Deliver(&sample_), first.answer);
  EXPECT_EQ(source.Broadcast(QTN_MSG_END, nullptr), first.answer);
  EXPECT_THAT(second.samples, SizeIs(1));
}

TEST_F(NodeGraph, ConnectsNothingBeyondAnEmptyLevel) {
  auto& source = Add<listening_source_t>("source", 0);
  EXPECT_EQ(graph_.ConnectAll(), 0xBD0005u);

  // Level 1 stays empty. ConnectAll succeeds but stops at the gap, so even the neighbours on
  // levels 2 and 3 remain unconnected.
  Add<relay_t>("relay", 2);
  auto& sink = Add<test_sink_t>("sink", 3);
  ASSERT_EQ(graph_.SetState(QTN_STATE_INIT), kOk);
  EXPECT_EQ(graph_.ConnectAll(), kOk);
  EXPECT_EQ(source.GetPort(0)->Deliver(&sample_), 164u);
  EXPECT_EQ(sink.GetPort(1)->GetConnectionCount(), 0);
}

TEST_F(NodeGraph, RefusesUnknownAndUnplacedNodes) {
  std::unique_ptr<qtnINode> node;
  EXPECT_EQ(node_graph_t::CreateNode(node, MakeTestNode, "RELAY"), 0x670075u);
  // This node did not go through AddNode and so has no level. The search below shows that the
  // refused node was not kept.
  EXPECT_EQ(graph_.InsertNode(MakeTestNode("relay")), 164u);
  qtnINode* found = nullptr;
  EXPECT_EQ(graph_.FindNode(found, "relay"), 0x9400A5u);
}

TEST(Port, ConnectsOnlyAFreeOutputToAnInputOfItsType) {
  test_sink_t sink({kAudio, kVideo});
  listening_source_t source;
  qtnINodePort& output = *source.GetPort(0);
  // A connection is made from the output side, so an input refuses even a fitting partner. The
  // refusals up to the self-connection must leave the output free, or the later Connect could not
  // succeed.
  EXPECT_EQ(sink.GetPort(1)->Connect(&output), 0x55006Eu);
  EXPECT_EQ(output.Connect(sink.GetPort(0)), 0x5E00A7u);
  EXPECT_EQ(output.Connect(&output), 100u);
  EXPECT_EQ(output.Connect(sink.GetPort(1)), kOk);
  EXPECT_EQ(output.Connect(sink.GetPort(1)), 0x58006Eu);
}

TEST(Port, AMessageLeavesANodeByTheFirstPortThatTakesIt) {
  test_sink_t second({kVideo});
  test_sink_t first({kVideo});
  fork_t fork;
  listening_source_t source;
  ASSERT_EQ(source.GetPort(0)->Connect(fork.GetPort(0)), kOk);
  ASSERT_EQ(fork.GetPort(1)->Connect(first.GetPort(0)), kOk);
  ASSERT_EQ(fork.GetPort(2)->Connect(second.GetPort(0)), kOk);

  EXPECT_EQ(source.Broadcast(QTN_MSG_SEGMENT, nullptr), kOk);
  // Between the ports of a node a failure means trying the next one: END fails at the first sink
  // and is taken by the second. Among the peers of a single port, as in the relay, a failure would
  // end the round.
  first.answer = Result(Kind::kIoError);
  EXPECT_EQ(source.Broadcast(QTN_MSG_END, nullptr), kOk);
  // When both refuse, the source gets the last error, not the first.
  second.answer = Result(Kind::kNotOpen);
  EXPECT_EQ(source.Broadcast(QTN_MSG_ABORT, nullptr), second.answer);

  EXPECT_THAT(first.messages, ElementsAre(QTN_MSG_SEGMENT, QTN_MSG_END, QTN_MSG_ABORT));
  EXPECT_THAT(second.messages, ElementsAre(QTN_MSG_END, QTN_MSG_ABORT));
  // Broadcast accepts a null argument, but OnMsg called directly with a null block returns an
  // error.
  EXPECT_EQ(fork.GetPort(0)->OnMsg(QTN_MSG_END, nullptr), 0xA500A5u);
}

TEST(Timeline, VideoFollowsTheAudioClockAndNeverStandsStill) {
  timeline_t timeline;
  EXPECT_EQ(timeline.FixTime(1000), 1000);
  // A time that goes back becomes the last one plus 1.
  EXPECT_EQ(timeline.FixTime(900), 1001);
  timeline.AddOffset(40);
  // Once audio has advanced the clock, the given time no longer counts: 1000 + 40 gives 1040. The
  // second call finds the clock unchanged and moves on by 1.
  EXPECT_EQ(timeline.FixTime(99999), 1040);
  EXPECT_EQ(timeline.FixTime(99999), 1041);
}

TEST(Timeline, RemembersTheLengthOfFilesWithoutVideo) {
  timeline_t timeline;
  // A length of 50 is still too short to count as a gap. The next result is 51, not 101, so the
  // first length is not carried over to the second file.
  for (const auto& [length, gap] : {std::pair{50, 0}, std::pair{51, 51}}) {
    timeline.AddOffset(length);
    timeline.OnNewFile();
    EXPECT_EQ(timeline.TakeGap(true), gap);
  }
  // With a video time in the file, its 500 units of audio leave no gap.
  timeline.FixTime(1000);
  timeline.AddOffset(500);
  timeline.OnNewFile();
  EXPECT_EQ(timeline.TakeGap(true), 0);
}

}  // namespace
}  // namespace qTarnel
