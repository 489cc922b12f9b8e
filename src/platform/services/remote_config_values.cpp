// The task and value types of the remote-config interface.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <sstream>

#include "platform/frame.h"
#include "platform/remote_config_sdk.h"

namespace platform::remoteconfig {

Task::State Task::state() const {
  std::lock_guard lock(mutex_);
  return state_;
}

bool Task::result() const {
  std::lock_guard lock(mutex_);
  return result_;
}

std::string Task::error() const {
  std::lock_guard lock(mutex_);
  return error_;
}

// Ends the task once: the first final state wins, and later calls, or a call with Pending, do
// nothing.
void Task::Finish(State state, bool result, std::string error) {
  std::vector<std::function<void()>> run;
  {
    std::lock_guard lock(mutex_);
    if (state_ != State::Pending || state == State::Pending) return;
    state_ = state;
    result_ = result;
    error_ = std::move(error);
    run.swap(continuations_);
  }
  // Runs after the lock is released, because a continuation may read this task's state, and the
  // mutex cannot be locked twice by one thread.
  for (auto& c : run) c();
}

// Returns a second task that ends after next has run on the main thread. next runs whether this
// task completed or faulted, so it must check the state itself. The task must be owned by a
// shared_ptr, otherwise the weak pointer is empty and next is not run.
TaskPtr Task::ContinueWithOnMainThread(std::function<void(const Task&)> next) {
  auto after = std::make_shared<Task>();
  // This task keeps the continuation until it ends, so the continuation holds it weakly: a
  // task dropped unfinished (its service shut down first) goes, with what it would have run.
  auto post = [weak = weak_from_this(), after, next = std::move(next)] {
    auto self = weak.lock();
    if (!self) return;
    // From here the task is held strongly, so it lives until next has read it.
    PostToMainThread([self, after, next] {
      try {
        if (next) next(*self);
        after->Finish(State::Completed);
      } catch (const std::exception& e) {
        // A standard exception from next faults the following task and does not escape into the
        // main thread's queue.
        after->Finish(State::Faulted, false, e.what());
      }
    });
  };
  {
    std::lock_guard lock(mutex_);
    // The test and the push share one lock with Finish. Finish therefore either finds the
    // continuation in the list or has already ended the task, and then post is called below.
    if (state_ == State::Pending) {
      continuations_.push_back(std::move(post));
      return after;
    }
  }
  post();
  return after;
}

namespace {
std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}
std::optional<double> ParseDouble(const std::string& s) {
  double d = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), d);
  // The whole text must be a finite number: "1.5" is accepted, while "1.5x", "inf" and the empty
  // string are not.
  if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(d)) return std::nullopt;
  return d;
}
}  // namespace

std::optional<int64_t> ConfigValue::LongValue() const {
  if (auto* i = std::get_if<int64_t>(&raw_)) return *i;
  if (auto* d = std::get_if<double>(&raw_)) {
    // Only doubles without a fraction convert: 3.0 gives 3, 2.5 gives nothing. The bound lies just
    // under the int64_t maximum, about 9.223e18, because casting a larger double is undefined. NaN
    // fails the first test and infinity the second.
    if (std::trunc(*d) == *d && std::fabs(*d) < 9.2e18) return static_cast<int64_t>(*d);
    return std::nullopt;
  }
  if (auto* s = std::get_if<std::string>(&raw_)) {
    int64_t v = 0;
    auto [end, ec] = std::from_chars(s->data(), s->data() + s->size(), v);
    // Trailing characters reject the text, so "12" gives 12 and "12px" gives nothing.
    if (ec == std::errc() && end == s->data() + s->size()) return v;
  }
  return std::nullopt;
}

std::optional<double> ConfigValue::DoubleValue() const {
  if (auto* d = std::get_if<double>(&raw_)) return *d;
  if (auto* i = std::get_if<int64_t>(&raw_)) return static_cast<double>(*i);
  if (auto* s = std::get_if<std::string>(&raw_)) return ParseDouble(*s);
  return std::nullopt;
}

std::optional<std::string> ConfigValue::StringValue() const {
  if (auto* s = std::get_if<std::string>(&raw_)) return *s;
  if (auto* i = std::get_if<int64_t>(&raw_)) return std::to_string(*i);
  if (auto* d = std::get_if<double>(&raw_)) {
    std::ostringstream out;
    out << *d;
    return out.str();
  }
  if (auto* b = std::get_if<bool>(&raw_)) return std::string(*b ? "true" : "false");
  return std::nullopt;
}

std::optional<bool> ConfigValue::BooleanValue() const {
  if (auto* b = std::get_if<bool>(&raw_)) return *b;
  if (auto* i = std::get_if<int64_t>(&raw_)) {
    // Numbers other than 0 and 1 are not taken as true; 2 gives no value.
    if (*i == 0 || *i == 1) return *i == 1;
    return std::nullopt;
  }
  if (auto* s = std::get_if<std::string>(&raw_)) {
    // Case is ignored, so "Yes" and "ON" both read as true. Other words give no value instead of
    // false.
    const std::string v = Lower(*s);
    if (v == "true" || v == "1" || v == "yes" || v == "on") return true;
    if (v == "false" || v == "0" || v == "no" || v == "off") return false;
  }
  return std::nullopt;
}

}  // namespace platform::remoteconfig
