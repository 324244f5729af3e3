// What both halves of "meeting.h" use.
#include "foundation/text.h"
#include "tests/support/meeting.h"

namespace qTarnel {

qtnPathInfo PathInfo(std::string_view text) {
  qtnPathInfo info = {.length = static_cast<int32_t>(text.size())};
  SetFieldText(info.text, text);
  return info;
}

namespace {

// Takes the length from the block, so zeros within a payload are kept and compared too.
std::string PayloadText(const msg_block_t& block) {
  return {static_cast<const char*>(block.payload), block.length};
}

}  // namespace

uint32_t test_host_t::OnMsg(uint32_t msg, void* block) {
  const auto& message = *static_cast<msg_block_t*>(block);
  // Only the pointer is kept here, while the next line copies the payload; `LastBlockIsWhole`
  // later compares the two.
  last_blocks[msg] = &message;
  last_payloads[msg] = PayloadText(message);
  if (msg == QTN_MSG_REPORT) {
    // The last byte of the block is left out of the report.
    reports.emplace_back(static_cast<const char*>(message.payload), message.length - 1);
  } else if (msg == QTN_MSG_OUTPUT_FILE) {
    made.emplace_back(static_cast<const name_record_t*>(message.payload)->text);
  } else if (message.kind == QTN_MSG_KIND_RECORD_STATUS) {
    record_codes.push_back(static_cast<record_status_t*>(message.payload)->code);
  } else {
    // Whatever matched none of the cases above is read as a conversion's status, so a message with
    // another payload needs its own case before this one.
    statuses.push_back(*static_cast<convert_status_t*>(message.payload));
  }
  return kOk;
}

bool test_host_t::LastBlockIsWhole(uint32_t msg) const {
  // `at` throws for a message that never came, so ask only about those received.
  return PayloadText(*last_blocks.at(msg)) == last_payloads.at(msg);
}

}  // namespace qTarnel
