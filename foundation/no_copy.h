#pragma once

namespace qTarnel {

// The base of classes whose objects have an identity: they can be neither copied nor moved.
class no_copy {
 public:
  no_copy(const no_copy&) = delete;
  no_copy& operator=(const no_copy&) = delete;

 protected:
  no_copy() = default;
  ~no_copy() = default;
};

}  // namespace qTarnel
