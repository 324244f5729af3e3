// The converter's parts, and the nodes around it, with the real codec module.
#include <gmock/gmock.h>

#include <random>

#include "pipeline/side_data.h"
#include "tests/recording/index/scanned_script.h"
#include "tests/support/stream_extras.h"
#include "tests/support/test_nodes.h"
#include "tests/video/test_pictures.h"
#include "video/compose/frame_encoder.h"
#include "video/compose/packet_queue.h"
#include "video/compose/second_stream.h"
#include "video/video_transcode.h"
#include "video/video_transcode_mc.h"

namespace qTarnel {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

constexpr extent_t kSmall = {64, 48};
constexpr int32_t kCamera = 1024;

TEST(PacketQueue, APacketStampedLaterHoldsUpNoneThatIsDue) {
  packet_queue_t queue;
  // CountDue counts in push order up to the last packet that is due, whatever stands before it. At
  // 139 that is 101, the third, so 9000 is counted too; at 140 it is the fifth.
  for (const int64_t time : {100, 9000, 101, 180, 140}) queue.Push({.time = time});
  EXPECT_EQ(queue.CountDue(99), 0);
  EXPECT_EQ(queue.CountDue(100), 1);
  EXPECT_EQ(queue.CountDue(139), 3);
  EXPECT_EQ(queue.CountDue(140), 5);
}

class Composing : public with_module_t {};

// A flat source drawn through a scaled picture, as a tile's picture is.
class ScaledTile : public Composing {
 protected:
  // Reads one luma sample back from the corner of the place drawn, which tells from which paint
  // the scaled copy was made.
  uint8_t Draw(const rect_t& rect) {
    EXPECT_EQ(scaled_.Draw(context_, canvas_, source_, rect, {}), kOk);
    return FrameOf(canvas_).At(OriginOf(rect)).y;
  }
  void Paint(uint8_t luma) { FillPicture(source_.colour, {luma, 128, 128}); }

  const picture_pair_t source_ = {FlatPicture(kSmall, {50, 128, 128})};
  const picture_holder_t canvas_ = FlatPicture({256, 192}, kBlack);
  scaled_picture_t scaled_;
};

// A new place alone brings no new scaling: the second draw has the size of the first and still
// shows 50, from before the paint. A new size or a Forget brings the current samples.
TEST_F(ScaledTile, IsScaledAgainOnlyWhenItsPictureOrItsSizeChanges) {
  EXPECT_EQ(Draw({0, 0, 128, 96}), 50);
  Paint(100);
  EXPECT_EQ(Draw({128, 96, 128, 96}), 50);
  EXPECT_EQ(Draw({0, 0, 32, 24}), 100);
  Paint(150);
  scaled_.Forget();
  EXPECT_EQ(Draw({0, 0, 32, 24}), 150);
}

TEST_F(ScaledTile, ANewPictureIsScaledAheadInTheWayTheLastWasDrawn) {
  constexpr rect_t kTile = {0, 0, 128, 96};
  constexpr rect_t kSmallerTile = {0, 0, 96, 72};
  // Two lumas tell the two moments apart: the first shows if Renew did the scaling, the second if
  // it was left to Draw.
  const auto renew_then_paint = [&](uint8_t renewed, uint8_t painted) {
    scaled_.Forget();
    Paint(renewed);
    EXPECT_EQ(scaled_.Renew(context_, source_), kOk);
    Paint(painted);
  };

  // Before the first draw there is no way to go by.
  renew_then_paint(50, 60);
  EXPECT_EQ(Draw(kTile), 60);
  renew_then_paint(100, 150);
  EXPECT_EQ(Draw(kTile), 100);
  EXPECT_EQ(Draw(kSmallerTile), 150);
  // Nor after a picture that was not drawn, as a hidden tile's is not.
  renew_then_paint(110, 120);
  renew_then_paint(130, 140);
  EXPECT_EQ(Draw(kSmallerTile), 140);
}

TEST_F(Composing, ASecondStreamBecomesAnOverlayWithItsMaskAsAlpha) {
  constexpr rect_t kPlace = {10, 6, 40, 20};
  std::string bytes = WithPlace(
      kPlace, WithMask(
                  {2, 2}, [](point_t) { return 77; }, ColourClip(0xFFFFFF).frames[0].bytes));
  mc_channel_t second(kCamera);
  ASSERT_EQ(second.decoder.emplace(lib_).Init({}), kOk);
  const writable_bytes_t data = {reinterpret_cast<uint8_t*>(bytes.data()), bytes.size()};
  ASSERT_EQ(second.decoder->Decode({.data = data}, second.picture), kOk);

  second_stream_t converter(context_);
  picture_holder_t overlay;
  ASSERT_EQ(converter.ConvertMaskedOverlay(overlay, FlatPicture(kSmall, kBlack), second), kOk);
  EXPECT_EQ(overlay.Visible(), kPlace);
  const picture_pair_t planes = PlanesOfOverlay(overlay);
  // Row 19, column 39 is the last sample of the 40 x 20 place. White has luma 235, and the coded
  // colour may be off by 2, while the mask value must come back exact.
  EXPECT_NEAR(planes.colour.Row(kPlaneY, 19)[39], 235, 2);
  EXPECT_EQ(planes.alpha.Row(kPlaneY, 19)[39], 77);
  // The place reaches column 10 + 40 = 50, which the first base, 64 wide, holds and this one, 48
  // wide, does not.
  EXPECT_EQ(KindOf(converter.ConvertMaskedOverlay(overlay, FlatPicture({48, 48}, kBlack), second)),
            Kind::kBadSize);
}

// Notes each frame that it gets as its output time and then 'K' for a key frame or '!' for a
// failure.
class FrameEncoder : public with_module_t, qtnIMsgCallBack {
 protected:
  FrameEncoder() { encoder_.SetSink(*this); }

  uint32_t OnMsg(uint32_t /*msg*/, void* block) override {
    const auto& encoded = *static_cast<encoded_frame_msg_t*>(block);
    EXPECT_EQ(Failed(encoded.result), encoded.frame.data.empty());
    got_ += std::to_string(encoded.frame.output_time);
    if (encoded.info.kind == FrameKind::kKeyFrame) got_ += 'K';
    if (Failed(encoded.result)) got_ += '!';
    return kOk;
  }

  void Queue(int64_t time, encode_params_t request = {.size = kSmall}) {
    ASSERT_EQ(encoder_.EncodeFrameAsync(request, picture_, time), kOk);
  }

  std::string got_;
  picture_holder_t picture_ = FlatPicture(kSmall, kDarkGrey);
  // Being declared last, it is destroyed first, while got_ and picture_ still exist for a late
  // OnMsg call.
  frame_encoder_t encoder_{lib_};
};

// The fifth frame pushes out the first, so 1K appears while 2 to 5 wait, and Flush delivers those
// in order. Reset drops frame 6 unseen, and frame 7 then has to be a key frame.
TEST_F(FrameEncoder, KeepsFourFramesInFlightAndDropsThemAtAReset) {
  for (const int64_t time : {1, 2, 3}) Queue(time);
  Queue(4, {.size = kSmall, .key_frame = true});
  EXPECT_EQ(got_, "");
  Queue(5);
  EXPECT_EQ(got_, "1K");
  encoder_.Flush();
  EXPECT_EQ(got_, "1K234K5");

  Queue(6);
  encoder_.Reset();
  Queue(7);
  encoder_.Flush();
  EXPECT_EQ(got_, "1K234K57K");
}

TEST_F(FrameEncoder, AFrameTooLargeForItsSlotFailsAndAKeyFrameFollows) {
  Queue(1);
  const picture_holder_t flat = std::exchange(picture_, FlatPicture(kSmall, kBlack));
  // The generator has its default seed, so the noise is the same in each run. Samples that jump
  // between 0 and 255 compress poorly, which makes the coded frame outgrow its slot.
  std::minstd_rand random;
  for (const int plane : {kPlaneY, kPlaneU, kPlaneV}) {
    for (int32_t row = 0; row < (plane == kPlaneY ? kSmall.height : kSmall.height / 2); ++row) {
      for (uint8_t& sample : picture_.Row(plane, row)) sample = (random() & 0x100) != 0 ? 255 : 0;
    }
  }
  Queue(2);
  picture_ = flat;
  Queue(3);
  encoder_.Flush();
  EXPECT_EQ(got_, "1K2!3K");
}

// A node between a test's source and sink, on a gallery of one camera from time 1000 on.
template <typename Node>
class node_rig_t {
 public:
  node_rig_t() {
    script.Layout(1000, QTN_LAYOUT_GALLERY, CameraColumn(1));
    layout_ptr_t layout;
    EXPECT_EQ(script.Index().GetLayoutAt(1000, layout), kOk);
    script.Index().SetCurrentRecord(layout);

    node_config_t config = {.mode = kComposeOnTicks};
    node_.SetParam(QTN_PARAM_NODE_CONFIG, &config);
    node_.SetState(QTN_STATE_INIT);
    EXPECT_EQ(source_.GetPort(0)->Connect(node_.GetPort(0)), kOk);
    EXPECT_EQ(node_.GetPort(1)->Connect(sink.GetPort(0)), kOk);
    Send(QTN_MSG_LAYOUT_SOURCE, &script.Index());
  }

  result_t Send(uint32_t msg, void* payload = nullptr) { return source_.Broadcast(msg, payload); }

  result_t Tick(int64_t time) {
    sample_info_t tick = {.time = time};
    return Send(QTN_MSG_TICK, &tick);
  }

  // The sample and the string end with this call, so a node that keeps a packet for a later tick
  // cannot go on pointing at them.
  result_t Push(int64_t time, uint32_t type, std::string bytes, bytes_t side) {
    sample_t sample({reinterpret_cast<uint8_t*>(bytes.data()), bytes.size()});
    sample.SetMediaType({type});
    sample.SetTimes({time});
    sample.SetInfo({.channel = kCamera});
    sample.SetSideData(kSideData, side);
    return source_.GetPort(0)->Deliver(&sample);
  }

  result_t PushAvatar(int64_t time, std::string bitmap = ColourBitmap(kSmall, 0xFF0000)) {
    return Push(time, QTN_MEDIA_AVATAR, std::move(bitmap), BytesOf(video_side_info_t{}));
  }

  std::vector<sample_times_t> Delivered() const {
    std::vector<sample_times_t> times;
    for (const sample_ptr_t& sample : sink.samples) times.push_back(sample->GetTimes());
    return times;
  }

  scanned_script_t script;
  test_sink_t sink{{{QTN_MEDIA_H264}}};

 private:
  // Members are destroyed in reverse order: the source goes first, then the node, and the sink and
  // script that the node works with outlast it.
  Node node_;
  test_source_t source_{{{QTN_MEDIA_VIDEO}}};
};

TEST(TranscodeNodes, FramesLastUntilTheNextAndASegmentEndLosesNone) {
  node_rig_t<qtnCVideoTranscodeMc> rig;
  // A frame's duration is the gap to the next: 1040 - 1000 = 40 and 1100 - 1040 = 60. The repeated
  // 1040 leaves a gap of 0, which becomes 1, and the frame at 1100, with none after it in the
  // segment, gets 40.
  for (const int64_t time : {1000, 1040, 1040, 1100}) EXPECT_EQ(rig.Tick(time), kOk);
  uint32_t word = kFullReset;
  EXPECT_EQ(rig.Send(QTN_MSG_SEGMENT, &word), kOk);
  EXPECT_THAT(rig.Delivered(), ElementsAre(sample_times_t{1000, 40}, sample_times_t{1040, 1},
                                           sample_times_t{1040, 60}, sample_times_t{1100, 40}));

  EXPECT_EQ(rig.Tick(2000), kOk);
  EXPECT_EQ(rig.Send(QTN_MSG_END), kOk);
  // Sample 4 is the first after the full reset, so it must be marked as a sync frame and have
  // config set.
  const auto side = LoadPrefix<video_frame_side_t>(rig.sink.samples.at(4)->SideBytes());
  EXPECT_TRUE(side.config == 1 && side.sync == 1 && side.width == 1280 && side.height == 720);
}

TEST(TranscodeNodes, AMuxersFailureComesBackToTheSourceFromTicksAndFromTheEnd) {
  constexpr result_t kDiskFull = Result(0x1, Kind::kMp4IoError);
  node_rig_t<qtnCVideoTranscodeMc> rig;
  rig.sink.answer = kDiskFull;
  // Four frames wait in the slots, and one for its duration.
  for (int64_t n = 0; n < 5; ++n) EXPECT_EQ(rig.Tick(1000 + 40 * n), kOk);
  // The sixth tick pushes the second frame out of the slots, which settles the duration of the
  // first. That first frame is then the earliest sample the sink gets to refuse.
  EXPECT_EQ(rig.Tick(1200), kDiskFull);
  EXPECT_EQ(rig.Send(QTN_MSG_END), kDiskFull);
  // The end message must reach the sink even though delivering the waiting frames failed.
  EXPECT_EQ(rig.sink.messages.back(), QTN_MSG_END);
}

// The tick at 990 comes before the first packet and makes nothing. The packet at 1000 makes its
// own frame, so the tick at 1000 has nothing left to do. After the full reset the packet at 2000
// makes none, and the tick at 2050 makes the one frame.
TEST(TranscodeNodes, TheSingleStreamNodeMakesAFrameForEachPacketUnlessToldNotTo) {
  node_rig_t<qtnCVideoTranscode> rig;
  EXPECT_EQ(rig.Tick(990), kOk);
  EXPECT_EQ(rig.PushAvatar(1000), kOk);
  EXPECT_EQ(KindOf(rig.Tick(1000)), Kind::kNothingToDo);
  EXPECT_EQ(rig.Tick(1050), kOk);
  uint32_t word = kFullReset;
  EXPECT_EQ(rig.Send(QTN_MSG_SEGMENT, &word), kOk);
  EXPECT_EQ(rig.PushAvatar(2000), kOk);
  EXPECT_EQ(rig.Tick(2050), kOk);
  EXPECT_EQ(rig.Send(QTN_MSG_END), kOk);
  EXPECT_THAT(rig.Delivered(), ElementsAre(sample_times_t{1000, 50}, sample_times_t{1050, 1},
                                           sample_times_t{2050, 1}));
}

// The first two packets come back as failures; the other three return kOk, so their result does
// not give them away. The single tick still has to yield its frame.
TEST(TranscodeNodes, BadPacketsAreLoggedAndCostNoFrame) {
  node_rig_t<qtnCVideoTranscodeMc> rig;
  const routed_side_info_t unknown_kind = {.size = sizeof(unknown_kind), .kind = 3};
  EXPECT_EQ(rig.Push(1000, QTN_MEDIA_ROUTED_AVATAR, "x", BytesOf(unknown_kind)), 0x5A800A8);
  EXPECT_EQ(rig.Push(1000, QTN_MEDIA_AVATAR, "x", {}), 0x2A200A5);
  EXPECT_EQ(rig.Push(1000, QTN_MEDIA_CURSOR, "x", TextBytes("short")), kOk);
  EXPECT_EQ(rig.Push(1000, QTN_MEDIA_RAW_SHARE, "x", TextBytes("short")), kOk);
  EXPECT_EQ(rig.Push(1000, QTN_MEDIA_H264, "no video", TextBytes("short")), kOk);
  EXPECT_EQ(rig.Tick(1000), kOk);
  EXPECT_EQ(rig.Send(QTN_MSG_END), kOk);

  EXPECT_EQ(rig.sink.samples.size(), 1);
  const std::string log = rig.script.Log();
  for (const char* line : {"[V696]", "[C1253]:AS+I420,1024,", "[C1185]:1024,"}) {
    EXPECT_THAT(log, HasSubstr(line));
  }
}

// No tick is sent, so nothing drains the queue: 720 packets go in without the log line, and the
// next one brings it yet is accepted.
TEST(TranscodeNodes, AQueueThatNobodyDrainsIsDecodedAtItsLimit) {
  node_rig_t<qtnCVideoTranscodeMc> rig;
  const std::string bitmap = ColourBitmap({2, 2}, 0);
  for (int n = 0; n < 720; ++n) rig.PushAvatar(1000 + n, bitmap);
  EXPECT_THAT(ReadLogs(), Not(HasSubstr("[C1476]")));
  EXPECT_EQ(rig.PushAvatar(2000, bitmap), kOk);
  EXPECT_THAT(rig.script.Log(), HasSubstr("[C1476]:1024,"));
}

// A shared screen's age runs from its latest packet or showing, whichever is later. At 10000
// channel 1 is 9000 old and goes, while 2 and 3 are 2000 and 5000 old and stay. By 20000 those two
// are over the limit as well, yet they remain until channel 6 is added.
TEST(ChannelSet, ANewChannelFreesTheSharedScreensThatAreLongOver) {
  scanned_script_t script;
  script.Layout(1000, QTN_LAYOUT_SHARE, ScreenAnd({}));
  script.Segment().share_times = {{1, 1000}, {2, 1000}, {3, 5000}, {4, 1000}, {5, 1000}};
  compose_context_t context;
  context.index = &script.Index();
  channel_set_t channels(context);
  for (const int32_t id : {1, 2, 3, 4, 5}) {
    channels.PushPacket({.channel = id, .time = id == 2 ? 8000 : 1000});
    channels.Find(id)->last_type = id == 4 ? QTN_MEDIA_H264 : QTN_MEDIA_SHARE;
  }
  const auto living = [&] {
    std::string ids;
    for (const int32_t id : {1, 2, 3, 4, 5}) ids += channels.Find(id) ? std::to_string(id) : "";
    return ids;
  };

  // 2 has spoken lately, 3 was shown lately, 4 is a camera and 5 is on show.
  channels.ExpireIdleChannels(10000, 5);
  EXPECT_EQ(living(), "2345");
  channels.ExpireIdleChannels(20000, 5);
  EXPECT_EQ(living(), "2345");
  channels.PushPacket({.channel = 6});
  channels.ExpireIdleChannels(20000, 5);
  EXPECT_EQ(living(), "45");
}

}  // namespace
}  // namespace qTarnel
