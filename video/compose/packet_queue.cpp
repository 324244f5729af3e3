#include "video/compose/packet_queue.h"

#include <algorithm>

namespace qTarnel {
namespace {

// So many packets wait behind one whose time is plainly wrong before it stops holding them up.
constexpr ptrdiff_t kCatchUpLength = 31;

}  // namespace

owned_packet_t::owned_packet_t(const media_packet_t& packet)
    : fields_(packet), data_(packet.data), side_info_(packet.side_info) {}

media_packet_t owned_packet_t::Packet() {
  media_packet_t packet = fields_;
  packet.data = data_.Bytes();
  packet.side_info = side_info_.Bytes();
  return packet;
}

size_t packet_queue_t::CountDue(int64_t time) const {
  const auto is_early = [time](const owned_packet_t& packet) { return packet.Time() > time; };
  const auto first_early = std::ranges::find_if(packets_, is_early);
  const bool catch_up =
      packets_.end() - first_early >= kCatchUpLength && !is_early(packets_.back());
  return catch_up ? packets_.size() : first_early - packets_.begin();
}

owned_packet_t packet_queue_t::Pop() {
  owned_packet_t packet = std::move(packets_.front());
  packets_.pop_front();
  return packet;
}

}  // namespace qTarnel
