#include "video/compose/packet_queue.h"

#include <algorithm>

namespace qTarnel {

owned_packet_t::owned_packet_t(const media_packet_t& packet)
    : fields_(packet), data_(packet.data), side_info_(packet.side_info) {}

media_packet_t owned_packet_t::Packet() {
  media_packet_t packet = fields_;
  packet.data = data_.Bytes();
  packet.side_info = side_info_.Bytes();
  return packet;
}

// A packet stamped later than one after it is decoded first all the same. With B-frames that is
// the rule: their pictures come after those of later times that they build on. Otherwise the later
// time is more likely wrong, and must not hold up the packets that are due.
size_t packet_queue_t::CountDue(int64_t time) const {
  const auto last_due =
      std::find_if(packets_.rbegin(), packets_.rend(),
                   [time](const owned_packet_t& packet) { return packet.Time() <= time; });
  return packets_.rend() - last_due;
}

owned_packet_t packet_queue_t::Pop() {
  owned_packet_t packet = std::move(packets_.front());
  packets_.pop_front();
  return packet;
}

}  // namespace qTarnel
