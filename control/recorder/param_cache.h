// The last record of each kind that the host has set while the recording was not running. Its
// owner locks it.
#pragma once

#include <map>
#include <variant>

#include "pipeline/node.h"
#include "tarnel/recorder.h"

namespace qTarnel {

class param_cache_t {
 public:
  using record_t = std::variant<qtnChannelInfo, qtnMeetingInfo, qtnCtrlInfo, qtnBackSplashPic,
                                qtnFlashDetectInfo, qtnVideoTransparencyInfo>;

  void Keep(uint32_t param_id, const record_t& record) { records_[param_id] = record; }
  void Clear() { records_.clear(); }

  // Sends the records to the node, as of `time` unless that is 0, and forgets them.
  result_t Replay(qtnINode& node, int64_t time) {
    result_t result = kOk;
    for (auto& kept : records_) {
      const auto send = [&](auto& record) {
        if (time != 0) record.time = time;
        return node.SetParam(kept.first, &record);
      };
      result = FirstFailure(result, std::visit(send, kept.second));
    }
    Clear();
    return result;
  }

 private:
  std::map<uint32_t, record_t> records_;
};

}  // namespace qTarnel
