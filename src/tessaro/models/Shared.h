#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "tessaro/text/SourceText.h"

namespace tessaro {

// A node of the document tree held by every copy of a document that has not
// changed it. Reading goes through the shared node; edit() gives a node that
// belongs to this holder alone (copying the shared one first) and marks it
// changed, so it is written from the model from then on. Copying a holder
// copies a pointer: a copy of a whole document costs what its top-level
// lists cost, and an edit allocates the path down to what it changes.
//
// A node type that was read from a package carries `source` (a SourceText);
// edit() clears it. That is the one rule by which the library knows what an
// edit touched: there is no other way to reach a node mutably.
template <typename T>
class Shared {
 public:
  Shared() : node_(new Node()) {}
  // Implicit, so that a value can stand where a node is expected.
  Shared(T value) : node_(new Node(std::move(value))) {}  // NOLINT(google-explicit-constructor)
  Shared(const Shared& other) noexcept : node_(other.node_) {
    if (node_) node_->holders.fetch_add(1, std::memory_order_relaxed);
  }
  Shared(Shared&& other) noexcept : node_(std::exchange(other.node_, nullptr)) {}
  Shared& operator=(const Shared& other) noexcept {
    if (this != &other) Shared(other).swap(*this);
    return *this;
  }
  Shared& operator=(Shared&& other) noexcept {
    Shared(std::move(other)).swap(*this);
    return *this;
  }
  ~Shared() { release(); }

  const T& operator*() const noexcept { return node_->value; }
  const T* operator->() const noexcept { return &node_->value; }
  const T& get() const noexcept { return node_->value; }

  // This holder's own node, changed: copied first when another holder shares
  // it; its source as read is dropped.
  T& edit() {
    if (node_->holders.load(std::memory_order_acquire) != 1) replace(new Node(node_->value));
    T& own = node_->value;  // the node is owned by this holder alone
    if constexpr (requires { own.dropSources(); }) {
      own.dropSources();  // a node holding a value with a source of its own
    } else if constexpr (requires { own.source = {}; }) {
      own.source = {};
    }
    return own;
  }

  // Replaces the node; the new one is written from the model unless it
  // carries a source of its own.
  void reset(T value) { replace(new Node(std::move(value))); }

  // True when both hold the very same node (nothing changed between them).
  bool sameNode(const Shared& other) const noexcept { return node_ == other.node_; }

  // The node's value, moved out when this holder is its only one; a default
  // value when others hold it too. This holder is left with a default node.
  T takeIfSole() {
    T value{};
    if (node_->holders.load(std::memory_order_acquire) == 1) value = std::move(node_->value);
    replace(new Node());
    return value;
  }

  // Equal content, whoever holds it.
  friend bool operator==(const Shared& a, const Shared& b) {
    return a.node_ == b.node_ || a.node_->value == b.node_->value;
  }

 private:
  // The value and the count of its holders in one allocation: a holder is
  // one pointer wide, so the lists of children that hold nodes stay small.
  struct Node {
    Node() = default;
    explicit Node(T v) : value(std::move(v)) {}
    std::atomic<std::size_t> holders{1};
    T value{};
  };

  void swap(Shared& other) noexcept { std::swap(node_, other.node_); }
  void replace(Node* node) noexcept {
    release();
    node_ = node;
  }
  void release() noexcept {
    if (node_ && node_->holders.fetch_sub(1, std::memory_order_acq_rel) == 1) delete node_;
  }

  Node* node_;
};

// A list shared by the copies of a document until one of them changes it.
// Reading goes through the shared list; any change (push_back, insert,
// erase, an entry replaced or edited) gives this holder a list of its own
// first. Entries that are themselves Shared nodes are then copied as
// pointers, so their sources as read stay with them.
template <typename E>
class SharedVector {
 public:
  SharedVector() = default;
  SharedVector(std::vector<E> entries) : list_(std::move(entries)) {}  // NOLINT(google-explicit-constructor)
  SharedVector& operator=(std::vector<E> entries) {
    list_.reset(std::move(entries));
    return *this;
  }

  const std::vector<E>& get() const noexcept { return *list_; }
  operator const std::vector<E>&() const noexcept { return *list_; }  // NOLINT(google-explicit-constructor)
  std::vector<E>& edit() { return list_.edit(); }

  std::size_t size() const noexcept { return list_->size(); }
  bool empty() const noexcept { return list_->empty(); }
  const E& operator[](std::size_t i) const { return (*list_)[i]; }
  E& operator[](std::size_t i) { return edit()[i]; }
  const E& at(std::size_t i) const { return list_->at(i); }
  const E& front() const { return list_->front(); }
  const E& back() const { return list_->back(); }
  typename std::vector<E>::const_iterator begin() const noexcept { return list_->begin(); }
  typename std::vector<E>::const_iterator end() const noexcept { return list_->end(); }

  void push_back(E entry) { edit().push_back(std::move(entry)); }
  template <typename... Args>
  E& emplace_back(Args&&... args) {
    return edit().emplace_back(std::forward<Args>(args)...);
  }
  void insert(std::size_t at, E entry) {
    auto& list = edit();
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), std::move(entry));
  }
  void erase(std::size_t at) {
    auto& list = edit();
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(at));
  }

  // True when both hold the very same list (neither changed it).
  bool sameList(const SharedVector& other) const noexcept { return list_.sameNode(other.list_); }

  // The list itself, moved out when this holder is its only one; empty when
  // others hold it too (it stays theirs). This holder is left empty.
  std::vector<E> takeIfSole() { return list_.takeIfSole(); }

  friend bool operator==(const SharedVector&, const SharedVector&) = default;

 private:
  Shared<std::vector<E>> list_;
};

// An optional value kept outside its holder: what a node rarely holds (a
// picture in a run, the old formatting of a changed paragraph) costs the
// node one pointer instead of the value's whole size. A value to its users:
// equality compares what it holds, and changing it through one Boxed never
// shows through another. Copies share the value until one of them changes it
// (any non-const access gives that Boxed its own copy first), so equal values
// read many times can be held once. A value that carries a source as read
// (a SourceText) is copied with its Boxed, as it always was: a source never
// follows a copy out of the document tree.
template <typename T>
class Boxed {
 public:
  Boxed() = default;
  Boxed(T value) : node_(new Node(std::move(value))) {}  // NOLINT(google-explicit-constructor)
  Boxed(std::optional<T> value) {                        // NOLINT(google-explicit-constructor)
    if (value) node_ = new Node(std::move(*value));
  }
  Boxed(const Boxed& other) : node_(other.node_) {
    if (!node_) return;
    if constexpr (requires(T& t) { t.source = SourceText(); }) {
      node_ = new Node(other.node_->value);
    } else {
      node_->holders.fetch_add(1, std::memory_order_relaxed);
    }
  }
  Boxed(Boxed&& other) noexcept : node_(std::exchange(other.node_, nullptr)) {}
  Boxed& operator=(const Boxed& other) {
    if (this != &other) Boxed(other).swap(*this);
    return *this;
  }
  Boxed& operator=(Boxed&& other) noexcept {
    Boxed(std::move(other)).swap(*this);
    return *this;
  }
  ~Boxed() { release(); }
  Boxed& operator=(std::nullopt_t) noexcept {
    reset();
    return *this;
  }
  // As an optional would: `boxed = "text"` for a Boxed<std::string>.
  template <typename U>
    requires(!std::is_same_v<std::remove_cvref_t<U>, Boxed> && !std::is_same_v<std::remove_cvref_t<U>, T> &&
             std::is_constructible_v<T, U &&>)
  Boxed& operator=(U&& value) {
    Boxed(T(std::forward<U>(value))).swap(*this);
    return *this;
  }

  explicit operator bool() const noexcept { return node_ != nullptr; }
  bool has_value() const noexcept { return node_ != nullptr; }
  T& operator*() { return own(); }
  const T& operator*() const noexcept { return node_->value; }
  T* operator->() { return &own(); }
  const T* operator->() const noexcept { return &node_->value; }
  void reset() noexcept {
    release();
    node_ = nullptr;
  }
  template <typename U>
  T value_or(U&& fallback) const {
    return node_ ? node_->value : T(std::forward<U>(fallback));
  }
  // The value as an optional of its own.
  std::optional<T> optional() const { return node_ ? std::optional<T>(node_->value) : std::nullopt; }
  void swap(Boxed& other) noexcept { std::swap(node_, other.node_); }

  // True when both hold the very same value (or both none).
  bool sameValue(const Boxed& other) const noexcept { return node_ == other.node_; }

  friend bool operator==(const Boxed& a, const Boxed& b) {
    if (a.node_ == b.node_) return true;
    if (!a.node_ || !b.node_) return false;
    return a.node_->value == b.node_->value;
  }
  friend bool operator==(const Boxed& a, const T& b) { return a.node_ && a.node_->value == b; }
  // What the value compares with (a string literal for a Boxed<std::string>).
  // The Boxed side is deduced too, so that a value never converts to a Boxed
  // to reach this (comparing two values would otherwise ask itself).
  template <typename B, typename U>
    requires(std::is_same_v<B, Boxed> && !std::is_same_v<U, Boxed> && !std::is_same_v<U, T> &&
             !std::is_same_v<U, std::nullopt_t> && !std::is_same_v<U, std::optional<T>> &&
             requires(const T& t, const U& u) { t == u; })
  friend bool operator==(const B& a, const U& b) {
    return a.node_ && a.node_->value == b;
  }
  friend bool operator==(const Boxed& a, std::nullopt_t) { return !a.node_; }
  friend bool operator==(const Boxed& a, const std::optional<T>& b) {
    if (!a.node_ || !b) return !a.node_ && !b;
    return a.node_->value == *b;
  }

 private:
  // One counted allocation per value: a Boxed stays one pointer wide.
  struct Node {
    explicit Node(T v) : value(std::move(v)) {}
    std::atomic<std::size_t> holders{1};
    T value;
  };

  T& own() {
    if (node_->holders.load(std::memory_order_acquire) != 1) {
      Node* copy = new Node(node_->value);
      release();
      node_ = copy;
    }
    return node_->value;
  }
  void release() noexcept {
    if (node_ && node_->holders.fetch_sub(1, std::memory_order_acq_rel) == 1) delete node_;
  }

  Node* node_ = nullptr;
};

}  // namespace tessaro
