// Intrusive reference counting, for samples.
#pragma once

#include <atomic>
#include <cstdint>
#include <utility>

namespace qTarnel {

// The count starts at 0; whichever thread drops the last reference deletes the object.
class refbase_t {
 public:
  virtual ~refbase_t() = default;

  void AddRef() { ++count_; }
  void Release() {
    if (--count_ == 0) delete this;
  }

 private:
  std::atomic<int32_t> count_ = 0;
};

// One reference to an object on the heap.
template <typename T>
class ref_ptr_t {
 public:
  ref_ptr_t() = default;
  explicit ref_ptr_t(T* object) : object_(object) {
    if (object_ != nullptr) object_->AddRef();
  }
  ref_ptr_t(const ref_ptr_t& other) : ref_ptr_t(other.object_) {}
  ref_ptr_t(ref_ptr_t&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  ref_ptr_t& operator=(ref_ptr_t other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~ref_ptr_t() {
    if (object_ != nullptr) object_->Release();
  }

  T* get() const { return object_; }
  T* operator->() const { return object_; }
  T& operator*() const { return *object_; }
  explicit operator bool() const { return object_ != nullptr; }
  void reset() { *this = ref_ptr_t(); }

 private:
  T* object_ = nullptr;
};

}  // namespace qTarnel
