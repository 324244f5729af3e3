// What the codec module's three kinds of object have in common: results and callbacks.
#pragma once

#include <cstddef>
#include <cstdint>

// Every call answers with one of these. A failure also reaches the object's owner as a text.
enum qpkResult : int32_t {
  QPK_OK = 0,
  QPK_ERROR_ARGUMENT = -1,     // a null pointer, or a value out of range
  QPK_ERROR_UNSUPPORTED = -2,  // an unknown option, control, feature or pixel format
  QPK_ERROR_STATE = -3,        // an earlier call that this one needs was not made
  QPK_ERROR_MEMORY = -4,       // the caller's pool, or the heap, gave no buffer
  QPK_ERROR_GEOMETRY = -5,     // a rectangle outside its picture, or sizes that should agree
  QPK_ERROR_DAMAGED = -6,      // the packet is not what its format says
  QPK_ERROR_CODEC = -7,        // the H.264 library refused

  // The packet may be sound, but it builds on something that this decoder never got: the stream
  // was joined in the middle, or lost a packet. The next key frame ends both.
  QPK_ERROR_NO_REFERENCE = -128,
  QPK_ERROR_NO_PARAMETER_SETS = -640,
};

struct qpkSize {
  int32_t width;
  int32_t height;

  friend bool operator==(const qpkSize&, const qpkSize&) = default;
};

enum qpkEventKind : int32_t {
  QPK_EVENT_ERROR = 1,
};

// Called from inside the call that fails. The text is valid only during the event.
class qpkIEventCallBack {
 public:
  virtual ~qpkIEventCallBack() = default;
  virtual uint32_t OnEvent(int32_t kind, const char* text) = 0;
};

// The caller's pool of picture buffers. All three answer 0 for success.
//
// `Alloc` hands out a buffer with one reference, which becomes the caller's own: the caller
// releases it after the call that produced the picture. The module adds a reference of its own,
// holds at most one buffer of a pool, and gives it back before it asks for the next or when it is
// destroyed. So a pool must outlive the object that uses it, and may free everything when the size
// changes.
class qpkIBufferCallBack {
 public:
  virtual ~qpkIBufferCallBack() = default;
  virtual uint32_t Alloc(void** out, uint32_t* flag, int32_t size) = 0;
  virtual uint32_t AddRef(void* data) = 0;
  virtual uint32_t Release(void* data) = 0;
};

// The argument of every `Initialize`. Only a decoder needs a pool; `events` may be null.
struct qpkOwner {
  uint64_t reserved0;
  qpkIBufferCallBack* pool;
  qpkIEventCallBack* events;
  uint64_t reserved1[3];
};
static_assert(sizeof(qpkOwner) == 48 && offsetof(qpkOwner, pool) == 8 &&
              offsetof(qpkOwner, events) == 16);

// The codes of a decoder's and an encoder's `Control`.
enum qpkControl : uint32_t {
  // Decoder: out is a uint64_t that gets the decoder's link value, a number that is never 0 and
  // that no other decoder has. Encoder: in is that number, cast to a pointer, and names the stream
  // that the next picture comes from; when it differs from the last one, a key frame follows.
  QPK_CONTROL_LINK = 0x70000002,
  // Encoder: in is a qpkDirtyRects.
  QPK_CONTROL_DIRTY_RECTS = 0x70000003,
  // Decoder: in is a qpkLayerComposition, whose `output` is filled.
  QPK_CONTROL_COMPOSE_LAYERS = 0x70000011,
  // Decoder: in is a qpkLayerPacket, out a qpkLayerInfo. Decodes nothing.
  QPK_CONTROL_LAYER_INFO = 0x70000013,
  // Decoder: in is a qpkShowRequest, out a qpkPicture, described as `Decode` describes one when a
  // picture is given out, and left without planes otherwise.
  QPK_CONTROL_SHOW = 0x70000021,
  // Decoder: out is a qpkWaitingPictures.
  QPK_CONTROL_WAITING = 0x70000022,
  // Both: in is a uint32_t qpkEngine.
  QPK_CONTROL_ENGINE = 0x70000101,
};

enum qpkEngine : uint32_t {
  QPK_ENGINE_SOFTWARE = 0,  // the only one
};
