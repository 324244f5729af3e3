// The H.264 decoder, which also puts together the layers of a two-layer stream, and transcodes: it
// draws its newest picture and the caller's overlays on a canvas, and encodes that. One thread at a
// time may use an object. docs/codec-module.md describes what a stream may carry besides H.264.
#pragma once

#include "qpk/encoder.h"
#include "qpk/picture.h"

enum qpkDecoderType : int32_t {
  QPK_DECODER_VIDEO = 0,
  QPK_DECODER_LAYER = 2,  // one layer of a two-layer stream
  QPK_DECODER_SCREEN = 4,
};

// What the caller means to do with the pictures.
enum qpkDecoderMode : int32_t {
  QPK_DECODER_MODE_PLAIN = 1,
  QPK_DECODER_MODE_LINKED = 3,       // they may go to a linked encoder
  QPK_DECODER_MODE_TRANSCODING = 4,  // needed for QPK_DECODER_CANVAS
};

enum qpkDecoderOption : int32_t {
  QPK_DECODER_SETTINGS = 7,  // a qpkDecoderSettings
  // The rest are transcoding, and need the canvas first.
  QPK_DECODER_CANVAS = 11,  // a qpkCanvas
  // A qpkFetch: a black frame. Each is a key frame, so it may follow anything.
  QPK_DECODER_FETCH_EMPTY = 12,
  QPK_DECODER_OVERLAYS = 13,  // a qpkOverlayList
  // A qpkFetch: the newest picture on black, under the overlays. The first is a key frame. A frame
  // in which nothing changed costs next to nothing.
  QPK_DECODER_FETCH = 14,
  // A qtnRect inside the canvas: where the picture goes from now on. It is fitted into the
  // rectangle keeping its shape, and never rotated. The layout is the caller's to know, so a caller
  // that also composes frames by itself sets this before a fetch, and the picture does not jump.
  QPK_DECODER_PICTURE_PLACE = 15,
};

enum qpkStreamKind : uint32_t {
  QPK_STREAM_ANY = 0,
  QPK_STREAM_CAMERA = 2,  // a single-layer camera
};

struct qpkDecoderSettings {
  // Each picture leaves as soon as display order lets it: the only way this module works.
  uint8_t low_delay = 1;
  uint8_t reserved0[11] = {};
  uint32_t stream_kind = QPK_STREAM_ANY;
  uint32_t reserved1[4] = {};
};
static_assert(sizeof(qpkDecoderSettings) == 32 && offsetof(qpkDecoderSettings, stream_kind) == 12);

// H.264 never keeps more frames for display than this, so no more pictures wait in a decoder.
inline constexpr uint32_t QPK_MAX_REORDER_DEPTH = 16;

// Pictures leave a decoder in display order, which for a stream with B-frames is not the order of
// its packets: a picture waits until nothing decoded later can go before it. The packets' times
// wait too, and each picture leaves with one of them once that is due: its own where the times are
// those its pictures were taken, else the one that comes as many after the earliest as the
// stream's depth. Without a qpkPacketInfo every time is 0 and due at once.
struct qpkPacketInfo {
  uint32_t reserved0[3] = {};
  uint32_t whole_frame = 1;
  int64_t time = 0;
  int64_t show_until = INT64_MAX;  // pictures whose time is later wait for a later call
  uint32_t reserved1[6] = {};
};
static_assert(sizeof(qpkPacketInfo) == 56 && offsetof(qpkPacketInfo, whole_frame) == 12 &&
              offsetof(qpkPacketInfo, time) == 16 && offsetof(qpkPacketInfo, show_until) == 24);

// The input of QPK_CONTROL_SHOW, which gives out waiting pictures without a packet.
struct qpkShowRequest {
  int64_t until;
  // Not 0: nothing that comes later may go before what waits now, as at the end of a stream.
  uint32_t flush;
  uint32_t reserved;
  // The caller has given every packet of an earlier time. Once a picture of a stream has gone
  // before one decoded earlier and was stamped earlier, and so long as its times rise with its
  // pictures, they are the times that the pictures were taken, and the pictures taken up to this
  // time need wait for nothing more: one that goes before them was taken earlier. Where its times
  // rise with its packets instead, a stream that has sent nothing by then for twice the longest
  // wait between two of its last packets has stopped, and what it holds back leaves.
  int64_t all_given_before = INT64_MIN;
};
static_assert(sizeof(qpkShowRequest) == 24 && offsetof(qpkShowRequest, all_given_before) == 16);

struct qpkWaitingPictures {
  uint32_t count;  // decoded, and not given out yet
  uint32_t reserved;
  int64_t next_time;  // when count is not 0: the time that the next to leave takes
};
static_assert(sizeof(qpkWaitingPictures) == 16 && offsetof(qpkWaitingPictures, next_time) == 8);

// One access unit: Annex B, or NAL units with 4-byte lengths.
struct qpkPacket {
  uint32_t version = 1;
  const uint8_t* data = nullptr;
  uint32_t capacity = 0;  // the same as `size`
  uint32_t size = 0;
  const qpkPacketInfo* info = nullptr;
  uint32_t info_length = sizeof(qpkPacketInfo);
};
static_assert(offsetof(qpkPacket, data) == 8 && offsetof(qpkPacket, size) == 20 &&
              offsetof(qpkPacket, info) == 24 && offsetof(qpkPacket, info_length) == 32);

struct qpkDecodeInput {
  const qpkPacket* packets = nullptr;
  uint32_t capacity = 1;
  uint32_t count = 1;  // always 1
};
static_assert(sizeof(qpkDecodeInput) == 16);

enum qpkLayerFrameKind : uint8_t {
  QPK_LAYERS_ONE = 1,   // the frame is this packet alone
  QPK_LAYERS_BOTH = 2,  // the frame is two packets with one sequence number
};

inline constexpr int QPK_BASE_LAYER = 0;
inline constexpr int QPK_UPPER_LAYER = 1;
inline constexpr int QPK_LAYER_COUNT = 2;

struct qpkLayerPacket {
  const uint8_t* data;
  uint32_t capacity;  // the same as `size`
  uint32_t size;
  const void* side_info;  // the host's; not read
  uint32_t side_length;
};
static_assert(sizeof(qpkLayerPacket) == 32 && offsetof(qpkLayerPacket, side_info) == 16);

// All zero for a packet without a layer header: that is plain H.264, and no error.
struct qpkLayerInfo {
  uint8_t restart;  // the sequence numbers start anew; the payload may then be empty
  uint8_t valid;
  uint16_t sequence;
  uint8_t frame_kind;      // qpkLayerFrameKind
  int8_t layer;            // as the stream says it: the caller checks it
  const uint8_t* payload;  // inside the packet: what the layer's decoder takes
  uint32_t reserved0;
  uint32_t payload_size;
  uint32_t reserved1[4];
  // The upper layer's place in the output. For the base layer, its size is the output's size.
  qtnRect rect;
  int16_t value;  // to be handed back in qpkLayerComposition; 0 in this module's streams
};
static_assert(sizeof(qpkLayerInfo) == 64 && offsetof(qpkLayerInfo, payload) == 8 &&
              offsetof(qpkLayerInfo, payload_size) == 20 && offsetof(qpkLayerInfo, rect) == 40 &&
              offsetof(qpkLayerInfo, value) == 56);

// The base layer is stretched over the output, and the upper layer over `upper_rect`, unless that
// is empty. The output lies in a buffer of `pool`, has a qpkPictureInfo of the module's, and lives
// until the next composition. After a failure it has no planes.
struct qpkLayerComposition {
  int32_t values[QPK_LAYER_COUNT];
  qtnRect upper_rect;
  qpkSize size;
  uint32_t fresh[QPK_LAYER_COUNT];  // the layer has a new picture
  const qpkPicture* layers[QPK_LAYER_COUNT];
  qpkPicture output;
  qpkIBufferCallBack* pool;
};
static_assert(sizeof(qpkLayerComposition) == 192 && offsetof(qpkLayerComposition, size) == 24 &&
              offsetof(qpkLayerComposition, layers) == 40 &&
              offsetof(qpkLayerComposition, output) == 56 &&
              offsetof(qpkLayerComposition, pool) == 184);

struct qpkCanvas {
  uint32_t version = 3;
  qpkSize size = {};
  qpkSize max_picture_size = {-1, -1};  // no limit
  // At the canvas's top left. Without QPK_DECODER_PICTURE_PLACE the picture is centred in it, and
  // shrunk when it is larger.
  qpkSize picture_area = {};
  uint8_t frame_buffers = 0;  // as in qpkFrameBuffers
};
static_assert(sizeof(qpkCanvas) == 32 && offsetof(qpkCanvas, picture_area) == 20 &&
              offsetof(qpkCanvas, frame_buffers) == 28);

// Drawn in this order.
enum qpkOverlayMode : uint32_t {
  QPK_OVERLAY_TILES = 1,
  // Tiles that lie over the picture, not beside it: the picture's area is the whole canvas.
  QPK_OVERLAY_TILES_FORCED = 0x101,
  QPK_OVERLAY_CURSOR = 2,
  QPK_OVERLAY_TIME_STAMP = 4,
};

inline constexpr uint32_t QPK_MAX_OVERLAYS = 49;
inline constexpr int32_t QPK_OVERLAY_UNIT = 16;

// The overlays of one mode, for the next fetch only. The descriptors are copied; the pixels must
// stay until that fetch. Each is I420, read in a way of its own:
// - its size in pixels is aligned_width x aligned_height, and all of that is drawn, as far as it
//   lies on the canvas;
// - `visible` counts units of 16 pixels, and only its corner is used;
// - its corner on the CANVAS, for the cursor and a second stream too, is that corner x 16 plus
//   `overlay_offset`: qpkPinOverlay sets it;
// - with an `info_length` above 0, `info` is its alpha plane, with the luma's stride.
struct qpkOverlayList {
  const qpkPicture* pictures;
  uint32_t count;
  uint32_t mode;  // qpkOverlayMode
};
static_assert(sizeof(qpkOverlayList) == 16);

// Puts an overlay's corner on exactly this pixel of the canvas. Call it once `visible` is final.
inline void qpkPinOverlay(qpkPicture& overlay, int32_t x, int32_t y) {
  overlay.overlay_offset = {static_cast<int16_t>(x - overlay.visible.x * QPK_OVERLAY_UNIT),
                            static_cast<int16_t>(y - overlay.visible.y * QPK_OVERLAY_UNIT)};
}

struct qpkFetch {
  const qpkEncodedFrame** frame;  // gets the frame's address
  uint32_t key_frame;             // not 0 asks for one
};
static_assert(sizeof(qpkFetch) == 16);

class qpkIDecoder {
 public:
  virtual qpkResult Initialize(const qpkOwner* owner, int32_t mode) = 0;
  // Describes the newest picture given out in `out`: I420 in one pool buffer that starts at
  // planes[0]. The caller may write into it, and it lives until a later call gives a picture. A
  // packet that gives none out gives the last one again, if there is one. After a failure `out`
  // has no planes.
  // `out->info` is left as it is; when it is a qpkPictureInfo by its length, it is filled.
  virtual qpkResult Decode(const qpkDecodeInput* input, qpkPicture* out) = 0;
  virtual qpkResult SetOption(int32_t option, const void* value) = 0;
  virtual qpkResult Control(uint32_t code, void* in, void* out) = 0;

 protected:
  ~qpkIDecoder() = default;
};
