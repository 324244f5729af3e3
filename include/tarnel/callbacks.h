// The interfaces that a host implements.
#pragma once

#include <cstddef>
#include <cstdint>

enum qtnMessage : uint32_t {
  QTN_MSG_STATUS = 1,       // a record_status_t or a convert_status_t, as the block's kind says
  QTN_MSG_REPORT = 2,       // the recorder's one-line health report
  QTN_MSG_OUTPUT_FILE = 3,  // a name_record_t: the path of a file that a conversion made
};

enum qtnBlockKind : uint32_t {
  QTN_MSG_KIND_RECORD_STATUS = 0,
  QTN_MSG_KIND_CONVERT_STATUS = 1,
  QTN_MSG_KIND_REPORT_TEXT = 2,  // NUL-terminated; the length counts the NUL
  QTN_MSG_KIND_OUTPUT_NAME = 3,
};

// What comes with a message. The block and its payload belong to the recorder or converter that
// sent them, and stay valid and unchanged until the next `Poll` of that object that sends a
// message, or until it is destroyed: a host may keep the pointers and read them after `Poll` has
// returned.
struct msg_block_t {
  uint32_t kind;
  void* payload;
  uint32_t length;
};
static_assert(sizeof(msg_block_t) == 24 && offsetof(msg_block_t, payload) == 8 &&
              offsetof(msg_block_t, length) == 16);

// The host is called only from inside `Poll`, on the polling thread and with no lock held. `block`
// is a msg_block_t; `Poll` returns the host's answer.
class qtnIMsgCallBack {
 public:
  virtual ~qtnIMsgCallBack() = default;
  virtual uint32_t OnMsg(uint32_t msg, void* block) = 0;
};

enum qtnTraceLevel : uint32_t {
  QTN_TRACE_DEBUG = 1,
  QTN_TRACE_INFO = 2,
  QTN_TRACE_WARNING = 4,
  QTN_TRACE_ERROR = 8,
};

// Takes diagnostic lines, from any thread. `length` counts the text's terminating NUL.
class qtnITraceCallBack {
 public:
  virtual ~qtnITraceCallBack() = default;
  virtual uint32_t Trace(uint8_t module, uint32_t level, const char* text, int32_t length) = 0;
};
