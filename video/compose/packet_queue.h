// The packets of one channel that wait for their time.
#pragma once

#include <deque>

#include "pipeline/buffer.h"
#include "pipeline/media_packet.h"

namespace qTarnel {

// A packet with bytes of its own.
class owned_packet_t {
 public:
  explicit owned_packet_t(const media_packet_t& packet);

  // Borrows the bytes from this object.
  media_packet_t Packet();
  int64_t Time() const { return fields_.time; }

 private:
  media_packet_t fields_;
  buffer_t data_;
  buffer_t side_info_;
};

class packet_queue_t {
 public:
  void Push(const media_packet_t& packet) { packets_.emplace_back(packet); }
  size_t Size() const { return packets_.size(); }

  // How many packets, from the oldest on, are to be decoded by this time: up to the last that is
  // due.
  size_t CountDue(int64_t time) const;
  owned_packet_t Pop();

 private:
  std::deque<owned_packet_t> packets_;
};

}  // namespace qTarnel
