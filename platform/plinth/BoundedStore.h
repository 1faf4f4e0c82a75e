// The record store behind the log and perf stores: entries in order, the oldest dropped past a
// capacity, guarded by a mutex so that a reader on another thread sees whole entries.
#pragma once

#include <deque>
#include <mutex>
#include <optional>
#include <vector>

namespace kw::detail {

template <class Entry>
class BoundedStore {
 public:
  explicit BoundedStore(size_t defaultCapacity) : default_(defaultCapacity), capacity_(defaultCapacity) {}

  std::vector<Entry> Entries() const {
    std::lock_guard lock(mutex_);
    return {entries_.begin(), entries_.end()};
  }
  size_t Size() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
  }
  // Back to empty with the default capacity.
  void Reset() {
    std::lock_guard lock(mutex_);
    entries_.clear();
    capacity_ = default_;
  }
  void SetCapacity(size_t capacity) {
    std::lock_guard lock(mutex_);
    capacity_ = capacity;
    while (entries_.size() > capacity_) entries_.pop_front();
  }
  size_t Capacity() const {
    std::lock_guard lock(mutex_);
    return capacity_;
  }
  template <class Pred>
  std::optional<Entry> FindFirst(Pred pred) const {
    std::lock_guard lock(mutex_);
    for (const auto& e : entries_)
      if (pred(e)) return e;
    return std::nullopt;
  }
  template <class Pred>
  std::vector<Entry> FindAll(Pred pred) const {
    std::lock_guard lock(mutex_);
    std::vector<Entry> out;
    for (const auto& e : entries_)
      if (pred(e)) out.push_back(e);
    return out;
  }
  void Append(Entry entry) {
    std::lock_guard lock(mutex_);
    if (capacity_ == 0) return;
    while (entries_.size() >= capacity_) entries_.pop_front();
    entries_.push_back(std::move(entry));
  }

 private:
  mutable std::mutex mutex_;
  std::deque<Entry> entries_;
  const size_t default_;
  size_t capacity_;
};

}  // namespace kw::detail
