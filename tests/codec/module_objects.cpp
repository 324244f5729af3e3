/*
 * Makes the codec module's objects for the tests and turns their raw records into values that a
 * test can keep and compare. A frame owns its pixels, packed as I420, while a picture only points
 * into them, so the frame must outlive it. Coded frames are checked and copied into access units
 * that own their bytes. The test decoder clears the last call's picture and error, runs the
 * module, and hands the buffer back before it returns.
 */
#include "tests/codec/module_objects.h"

#include <span>

namespace qTarnel {
namespace {

// The caller must pair `type` with the right Interface, since the cast from void* checks nothing.
// EXPECT reports a failure because gtest's ASSERT macros cannot stand in a function that returns a
// value.
template <typename Interface>
module_ptr_t<Interface> Create(qpkCreateFunction create, qpkDestroyFunction destroy, int32_t type) {
  void* object = nullptr;
  EXPECT_EQ(create(&object, type), QPK_OK);
  return {static_cast<Interface*>(object), {destroy}};
}

// Calls `visit` with the plane, the first byte and the length of each row of a rectangle.
template <typename Visit>
void ForEachRow(const qpkPicture& picture, const rect_t& rect, Visit visit) {
  for (int plane = 0; plane < 3; ++plane) {
    // Chroma has half the width and height: a 4x4 rectangle at x 8, y 4 gives luma rows 4 to 7
    // from byte 8, and chroma rows 2 and 3 from byte 4, 2 bytes each.
    const int shift = plane == 0 ? 0 : 1;
    for (int32_t y = rect.y >> shift; y < Bottom(rect) >> shift; ++y) {
      visit(plane, picture.planes[plane] + y * picture.strides[plane] + (rect.x >> shift),
            rect.width >> shift);
    }
  }
}

}  // namespace

frame_t FlatFrame(extent_t size, uint32_t rgb) {
  frame_t frame = {size, std::string(Area(size) * 3 / 2, '\0')};
  Paint(frame, RectOf(size), rgb);
  return frame;
}

void Paint(frame_t& frame, const rect_t& rect, uint32_t rgb) {
  const yuv_t colour = YuvOf(rgb);
  const int values[] = {colour.y, colour.u, colour.v};
  ForEachRow(Describe(frame), rect,
             [&](int plane, uint8_t* row, int length) { std::fill_n(row, length, values[plane]); });
}

qpkPicture Describe(frame_t& frame) {
  auto* luma = reinterpret_cast<uint8_t*>(frame.i420.data());
  const int64_t area = Area(frame.size);
  // For 16x16 the area is 256: the second plane starts at 256, the third at 320, and the end is
  // 384, the 3/2 of the area that FlatFrame allots.
  return {.planes = {luma, luma + area, luma + area * 5 / 4},
          .aligned_width = frame.size.width,
          .aligned_height = frame.size.height,
          .visible = RectOf(frame.size),
          .strides = {frame.size.width, frame.size.width / 2, frame.size.width / 2},
          .format = QPK_FORMAT_I420};
}

qpkPicture DescribeLuma(frame_t& frame) {
  qpkPicture picture = Describe(frame);
  picture.format = QPK_FORMAT_I400;
  return picture;
}

frame_t FrameOf(const qpkPicture& picture) {
  frame_t frame = {SizeOf(picture.visible)};
  // Rows are joined without their padding, so the result is packed whatever the strides.
  ForEachRow(picture, picture.visible, [&](int, const uint8_t* row, int length) {
    frame.i420.append(reinterpret_cast<const char*>(row), length);
  });
  return frame;
}

access_unit_t UnitOf(const qpkEncodedFrame& frame) {
  std::string from_units;
  for (const qpkNalUnit& unit : std::span(frame.nal_units, frame.nal_count)) {
    // The length must be given: read as a C string, the start code would end at its first zero
    // byte.
    from_units.append("\0\0\0\1", 4).append(unit.data, unit.data + unit.size);
  }
  EXPECT_TRUE(from_units == std::string(frame.data, frame.data + frame.size));
  EXPECT_EQ(frame.info->key_frame == 1, frame.info->kind == QPK_FRAME_KEY);
  return {from_units, frame.info->key_frame == 1};
}

std::vector<frame_t> Play(const std::vector<access_unit_t>& units) {
  std::string stream;
  for (const access_unit_t& unit : units) stream += unit.bytes;
  return DecodeStream(stream);
}

module_ptr_t<qpkIVpp> MakeVpp() {
  auto vpp = Create<qpkIVpp>(CreateVppInterface, DestroyVppInterface, 0);
  const qpkOwner owner = {};
  EXPECT_EQ(vpp->Initialize(&owner, 0), QPK_OK);
  return vpp;
}

module_ptr_t<qpkIEncoder> MakeEncoder(qpkEncoderType type, extent_t size) {
  auto encoder = Create<qpkIEncoder>(CreateEncoderInterface, DestroyEncoderInterface, type);
  const qpkOwner owner = {};
  EXPECT_EQ(encoder->Initialize(&owner, QPK_ENCODER_MODE_FRAME_BY_FRAME), QPK_OK);
  const qpkEncoderLayer layer = {.width = size.width, .height = size.height};
  const qpkEncoderParams params = {.layers = &layer};
  EXPECT_EQ(encoder->SetOption(QPK_ENCODER_PARAMETERS, &params), QPK_OK);
  return encoder;
}

access_unit_t Encode(qpkIEncoder& encoder, frame_t frame) {
  const qpkPicture picture = Describe(frame);
  const qpkEncodedFrame* coded = nullptr;
  EXPECT_EQ(encoder.Encode(&picture, &coded), QPK_OK);
  return coded != nullptr ? UnitOf(*coded) : access_unit_t{};
}

test_decoder_t::test_decoder_t(qpkDecoderType type)
    : decoder_(Create<qpkIDecoder>(CreateDecoderInterface, DestroyDecoderInterface, type)) {
  // `pool_` is declared before `decoder_`, so the decoder is destroyed first and the pool outlives
  // it.
  const qpkOwner owner = {.pool = &pool_, .events = this};
  EXPECT_EQ(decoder_->Initialize(&owner, QPK_DECODER_MODE_TRANSCODING), QPK_OK);
}

qpkResult test_decoder_t::Decode(const std::string& packet, const qpkPacketInfo* packet_info) {
  // A block of the packet's exact size, without a string's closing zero, lets a memory checker
  // notice a read past the end.
  const std::vector<uint8_t> exact(packet.begin(), packet.end());
  const qpkPacket record = {
      .data = exact.data(), .size = static_cast<uint32_t>(exact.size()), .info = packet_info};
  const qpkDecodeInput input = {.packets = &record};
  picture = {.info = &info, .info_length = sizeof(info)};
  error.clear();
  const qpkResult result = decoder_->Decode(&input, &picture);
  // The module may hold only one buffer, so it goes back before the next call can need it.
  pool_.Release(picture.planes[0]);
  return result;
}

qpkResult test_decoder_t::Show(int64_t until, bool flush) {
  const qpkShowRequest request = {.until = until, .flush = flush};
  picture = {.info = &info, .info_length = sizeof(info)};
  error.clear();
  // The request is a const object, so Control may only read it; the cast just fits the parameter's
  // type.
  const qpkResult result =
      decoder_->Control(QPK_CONTROL_SHOW, const_cast<qpkShowRequest*>(&request), &picture);
  pool_.Release(picture.planes[0]);
  return result;
}

qpkWaitingPictures test_decoder_t::Waiting() {
  qpkWaitingPictures waiting = {};
  EXPECT_EQ(decoder_->Control(QPK_CONTROL_WAITING, nullptr, &waiting), QPK_OK);
  return waiting;
}

access_unit_t test_decoder_t::Fetch(qpkDecoderOption option, uint32_t key_frame) {
  const qpkEncodedFrame* coded = nullptr;
  const qpkFetch fetch = {&coded, key_frame};
  EXPECT_EQ(decoder_->SetOption(option, &fetch), QPK_OK) << error;
  return coded != nullptr ? UnitOf(*coded) : access_unit_t{};
}

uint32_t test_decoder_t::OnEvent(int32_t kind, const char* text) {
  // Only the last error is kept. Decode and Show clear it first, but Fetch does not.
  if (kind == QPK_EVENT_ERROR) error = text;
  return 0;
}

}  // namespace qTarnel
