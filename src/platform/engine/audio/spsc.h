#pragma once
// A single-producer single-consumer ring. Capacity is a power of two; storage is allocated
// once at construction, so both ends are wait-free and never allocate.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <vector>

namespace platform::audio_detail {

template <class T>
class SpscRing {
 public:
  explicit SpscRing(size_t capacityPow2) : buf_(capacityPow2), mask_(capacityPow2 - 1) {}

  size_t capacity() const { return buf_.size(); }

  /// Producer side.
  bool Push(const T& v) {
    const size_t h = head_.load(std::memory_order_relaxed);
    if (h - tail_.load(std::memory_order_acquire) == buf_.size()) return false;
    buf_[h & mask_] = v;
    head_.store(h + 1, std::memory_order_release);
    return true;
  }
  /// Producer side: free slots.
  size_t Room() const {
    return buf_.size() - (head_.load(std::memory_order_relaxed) - tail_.load(std::memory_order_acquire));
  }
  /// Producer side: copies as many of `n` items as fit; returns how many.
  size_t PushSome(const T* items, size_t n) {
    const size_t h = head_.load(std::memory_order_relaxed);
    const size_t room = buf_.size() - (h - tail_.load(std::memory_order_acquire));
    const size_t count = std::min(n, room);
    for (size_t i = 0; i < count; ++i) buf_[(h + i) & mask_] = items[i];
    head_.store(h + count, std::memory_order_release);
    return count;
  }
  /// Consumer side.
  bool Pop(T& out) {
    const size_t t = tail_.load(std::memory_order_relaxed);
    if (t == head_.load(std::memory_order_acquire)) return false;
    out = buf_[t & mask_];
    tail_.store(t + 1, std::memory_order_release);
    return true;
  }
  /// Consumer side: peeks without removing.
  const T* Front() const {
    const size_t t = tail_.load(std::memory_order_relaxed);
    if (t == head_.load(std::memory_order_acquire)) return nullptr;
    return &buf_[t & mask_];
  }
  /// Consumer side: hands over every readable item as at most two contiguous spans.
  template <class Fn>
  size_t ConsumeAll(Fn&& fn) {
    const size_t t = tail_.load(std::memory_order_relaxed);
    const size_t h = head_.load(std::memory_order_acquire);
    size_t n = h - t;
    if (n == 0) return 0;
    const size_t start = t & mask_;
    const size_t first = std::min(n, buf_.size() - start);
    fn(&buf_[start], first);
    if (n > first) fn(&buf_[0], n - first);
    tail_.store(h, std::memory_order_release);
    return n;
  }

 private:
  std::vector<T> buf_;
  size_t mask_;
  alignas(64) std::atomic<size_t> head_{0};
  alignas(64) std::atomic<size_t> tail_{0};
};

}  // namespace platform::audio_detail
