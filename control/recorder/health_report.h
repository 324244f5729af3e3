// The one line about a recording's health that the host gets every 30 seconds.
#pragma once

#include <string>

#include "control/recorder/sample_path.h"
#include "recording/writer/render_params.h"
#include "tarnel/callbacks.h"

namespace qTarnel {

// What the recorder itself knows; the rest comes from the node.
struct recorder_facts_t {
  uint32_t start_flags = 0;
  qtnRecordOptions options = {};
  channel_key_t own_channel;
  uint32_t sticky_tables = 0;  // since the last Start that was not a Resume
  uint32_t backgrounds = 0;
  uint32_t video_masks = 0;
};

struct health_t {
  record_stats_t stats;
  Kind stall = Kind::kOk;
  result_t status = kOk;
};

// The last report, as the host was sent it. The host may keep the pointers until the next one.
struct sent_report_t {
  std::string text;
  record_status_t status = {};
  msg_block_t text_block = {};
  msg_block_t status_block = {};
};

std::string BuildHealthReport(const health_t& health, const recorder_facts_t& recorder,
                              const audio_counts_t& audio);

}  // namespace qTarnel
