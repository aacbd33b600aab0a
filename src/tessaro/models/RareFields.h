#pragma once

#include <atomic>
#include <memory>

namespace tessaro {

// The rarely set fields of a value type, behind one pointer: a value that
// sets none of them costs a null pointer, and copies share the fields until
// one of them changes them (copy on write). Compared by value.
//
//   p.extras->lang                 // reading: the empty set when none
//   p.extras.edit().lang = value;  // writing: this value's own copy
template <typename T>
class RareFields {
 public:
  const T& operator*() const noexcept { return node_ ? *node_ : empty(); }
  const T* operator->() const noexcept { return &**this; }

  // This holder's own fields, created or copied first when needed.
  T& edit() {
    if (!node_) {
      node_ = std::make_shared<const T>();
    } else if (node_.use_count() != 1) {
      node_ = std::make_shared<const T>(*node_);
    } else {
      // The other holders may have let go on another thread (a checkpoint's
      // snapshot freed by its writer): what they read comes before this write.
      std::atomic_thread_fence(std::memory_order_acquire);
    }
    return const_cast<T&>(*node_);  // owned by this holder alone
  }

  // The node this holder reads, null when none: holders that return the same
  // one share their fields (a change made alike to many holders can then be
  // made once per node).
  const void* node() const noexcept { return node_.get(); }

  // True when no field was ever set here.
  bool none() const noexcept { return !node_; }

  friend bool operator==(const RareFields& a, const RareFields& b) { return a.node_ == b.node_ || *a == *b; }

 private:
  static const T& empty() noexcept {
    static const T instance{};
    return instance;
  }

  std::shared_ptr<const T> node_;
};

}  // namespace tessaro
