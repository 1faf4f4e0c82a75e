// The record store behind the log and perf stores: entries in order, the oldest dropped past a
// capacity, guarded by a mutex so that a reader on another thread sees whole entries. A ring, so a
// full store writes over its oldest slot instead of allocating. Entries are numbered 0, 1, 2, ... in
// the order they were appended since the last reset, so a reader can ask for what came after the
// last entry it saw and learn how many of those the capacity dropped.
#pragma once

#include <algorithm>
#include <cstddef>
#include <mutex>
#include <optional>
#include <vector>

namespace kw::detail {

template <class Entry>
class BoundedStore {
 public:
  explicit BoundedStore(size_t defaultCapacity) : default_(defaultCapacity), capacity_(defaultCapacity) {}

  template <class Out, class Convert>
  std::vector<Out> EntriesAs(Convert convert) const {
    std::lock_guard lock(mutex_);
    std::vector<Out> out;
    out.reserve(ring_.size());
    ForEachLocked([&](const Entry& e) { out.push_back(convert(e)); });
    return out;
  }
  std::vector<Entry> Entries() const {
    return EntriesAs<Entry>([](const Entry& e) { return e; });
  }
  size_t Size() const {
    std::lock_guard lock(mutex_);
    return ring_.size();
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    ClearLocked();
    cleared_ = appended_;
  }
  // Back to empty with the default capacity, numbering from 0 again.
  void Reset() {
    std::lock_guard lock(mutex_);
    capacity_ = default_;
    ClearLocked();
    appended_ = cleared_ = 0;
  }
  void SetCapacity(size_t capacity) {
    std::lock_guard lock(mutex_);
    std::vector<Entry> kept;
    const size_t keep = std::min(capacity, ring_.size());
    kept.reserve(keep);
    for (size_t i = ring_.size() - keep; i < ring_.size(); ++i) kept.push_back(std::move(At(i)));
    ring_ = std::move(kept);
    head_ = 0;
    capacity_ = capacity;
    TrimSpareLocked();
  }
  size_t Capacity() const {
    std::lock_guard lock(mutex_);
    return capacity_;
  }
  template <class Pred, class Convert>
  std::optional<decltype(std::declval<Convert>()(std::declval<const Entry&>()))> FindFirst(Pred pred,
                                                                                          Convert convert) const {
    std::lock_guard lock(mutex_);
    for (size_t i = 0; i < ring_.size(); ++i)
      if (pred(At(i))) return convert(At(i));
    return std::nullopt;
  }
  template <class Pred>
  std::optional<Entry> FindFirst(Pred pred) const {
    return FindFirst(pred, [](const Entry& e) { return e; });
  }
  template <class Out, class Pred, class Convert>
  std::vector<Out> FindAllAs(Pred pred, Convert convert) const {
    std::lock_guard lock(mutex_);
    std::vector<Out> out;
    ForEachLocked([&](const Entry& e) {
      if (pred(e)) out.push_back(convert(e));
    });
    return out;
  }
  template <class Pred>
  std::vector<Entry> FindAll(Pred pred) const {
    return FindAllAs<Entry>(pred, [](const Entry& e) { return e; });
  }
  void Append(Entry entry) {
    std::lock_guard lock(mutex_);
    AppendLocked(std::move(entry));
  }
  // For callers that do more under the same lock.
  void AppendLocked(Entry entry) {
    ++appended_;
    if (capacity_ == 0) return;
    if (ring_.size() < capacity_) {
      ring_.push_back(std::move(entry));
      return;
    }
    ring_[head_] = std::move(entry);
    head_ = (head_ + 1) % ring_.size();
  }
  // For callers that fill an entry in place under the lock: the slot the next entry goes to,
  // counted as appended. Once the store is full it is the oldest entry, still holding its old
  // values (and their memory, for reuse): the caller sets every field. Null when the capacity is 0.
  Entry* NextSlotLocked() {
    ++appended_;
    fillsInPlace_ = true;
    if (capacity_ == 0) return nullptr;
    if (ring_.size() < capacity_) {
      if (spare_.empty()) return &ring_.emplace_back();
      // A slot of an entry cleared before: it too still holds its old values.
      ring_.push_back(std::move(spare_.back()));
      spare_.pop_back();
      return &ring_.back();
    }
    Entry* slot = &ring_[head_];
    head_ = (head_ + 1) % ring_.size();
    return slot;
  }
  std::mutex& Mutex() const { return mutex_; }

  // How many entries were appended since the last reset (the number the next one gets).
  size_t Appended() const {
    std::lock_guard lock(mutex_);
    return appended_;
  }
  // The held entries numbered `from` and later, oldest first; *dropped gets how many entries with
  // those numbers the capacity dropped before they could be read (entries removed by Clear are not
  // counted), *next the number the next entry will get.
  template <class Out, class Convert>
  std::vector<Out> SinceAs(size_t from, size_t* dropped, size_t* next, Convert convert) const {
    std::lock_guard lock(mutex_);
    const size_t firstHeld = appended_ - ring_.size();
    const size_t start = std::max(from, cleared_);
    if (dropped) *dropped = firstHeld > start ? firstHeld - start : 0;
    if (next) *next = appended_;
    std::vector<Out> out;
    for (size_t n = std::max(from, firstHeld); n < appended_; ++n) out.push_back(convert(At(n - firstHeld)));
    return out;
  }
  std::vector<Entry> Since(size_t from, size_t* dropped, size_t* next) const {
    return SinceAs<Entry>(from, dropped, next, [](const Entry& e) { return e; });
  }

 private:
  Entry& At(size_t i) { return ring_[(head_ + i) % ring_.size()]; }
  const Entry& At(size_t i) const { return ring_[(head_ + i) % ring_.size()]; }
  template <class F>
  void ForEachLocked(F f) const {
    for (size_t i = 0; i < ring_.size(); ++i) f(At(i));
  }
  // A store whose entries are filled in place keeps the slots of cleared entries, with their
  // memory, for the entries after: a cleared store fills again as a full one writes over its
  // oldest. Slots held, in the ring and spare, stay within the capacity.
  void ClearLocked() {
    if (fillsInPlace_) {
      for (Entry& e : ring_) spare_.push_back(std::move(e));
    }
    ring_.clear();
    head_ = 0;
    TrimSpareLocked();
  }
  void TrimSpareLocked() {
    const size_t room = capacity_ > ring_.size() ? capacity_ - ring_.size() : 0;
    if (spare_.size() > room) spare_.resize(room);
  }

  mutable std::mutex mutex_;
  std::vector<Entry> ring_;  // oldest at head_ once full
  std::vector<Entry> spare_;  // slots of cleared entries, for NextSlotLocked
  bool fillsInPlace_ = false;
  size_t head_ = 0;
  const size_t default_;
  size_t capacity_;
  size_t appended_ = 0;  // entries appended since the last reset
  size_t cleared_ = 0;   // entries numbered below this were removed by Clear, not dropped
};

}  // namespace kw::detail
