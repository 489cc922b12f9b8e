#pragma once
// Slots of the process-wide services (the SDK implementations, the service settings, the
// settings store): each belongs to the running engine and ends with it, newest first
// (Engine::Shutdown). One installed while no engine runs belongs to the process, and an engine
// that has none of its own uses it.
#include <memory>

namespace platform {
namespace detail {
/// The engine's holder of `key` (the running engine: this thread's, else the newest alive),
/// or the process's when no engine runs. Null holders are empty slots.
std::shared_ptr<void> SlotGet(const void* key);
/// Installs into the running engine (or the process); nullptr empties both the engine's slot
/// and the process's. Returns what was there, to be destroyed by the caller outside any lock.
std::shared_ptr<void> SlotSet(const void* key, std::shared_ptr<void> value);
/// Installs `value` unless the slot was filled meanwhile; returns the slot's content.
std::shared_ptr<void> SlotSetIfEmpty(const void* key, std::shared_ptr<void> value);
}  // namespace detail

template <class T>
struct ServiceSlot {
  /// The installed instance, or nullptr.
  static T* Get() { return static_cast<T*>(detail::SlotGet(&key).get()); }
  static void Set(std::unique_ptr<T> value) { detail::SlotSet(&key, std::shared_ptr<T>(std::move(value))); }
  /// The installed instance, made with make() (returning std::unique_ptr<T>) when none is.
  template <class Make>
  static T& GetOrMake(Make&& make) {
    if (T* t = Get()) return *t;
    std::shared_ptr<T> made(make());
    return *static_cast<T*>(detail::SlotSetIfEmpty(&key, std::move(made)).get());
  }

 private:
  static inline const char key = 0;
};

}  // namespace platform
