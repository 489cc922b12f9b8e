// The platform log on spdlog: one stderr logger, and a listener that hears every line.
#include "platform/log.h"

#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

namespace platform::Log {
namespace {

struct State {
  std::shared_ptr<spdlog::logger> logger;
  std::mutex listenerMutex;
  std::shared_ptr<const Listener> listener;
  std::atomic<bool> quiet{false};

  State() {
    logger = std::make_shared<spdlog::logger>("loopcrew", std::make_shared<spdlog::sinks::stderr_sink_mt>());
    logger->set_pattern("[%H:%M:%S.%e] %^%l%$: %v");
    logger->set_level(spdlog::level::info);
    logger->flush_on(spdlog::level::info);
  }
};

State& S() {
  // Never destroyed: service threads may still log while the process's statics are torn down.
  static State* const s = new State;
  return *s;
}

void Write(bool isError, std::string_view line) {
  auto& s = S();
  if (!s.quiet.load(std::memory_order_relaxed)) {
    // Lines are data, never a format string.
    if (isError)
      s.logger->error("{}", line);
    else
      s.logger->info("{}", line);
  }
  std::shared_ptr<const Listener> listener;
  {
    std::lock_guard lock(s.listenerMutex);
    listener = s.listener;
  }
  // Called outside the lock so that a listener may itself log or replace the listener.
  if (listener && *listener) (*listener)(isError, line);
}

}  // namespace

void Info(std::string_view line) { Write(false, line); }
void Error(std::string_view line) { Write(true, line); }

void SetListener(Listener listener) {
  auto& s = S();
  std::lock_guard lock(s.listenerMutex);
  s.listener = listener ? std::make_shared<const Listener>(std::move(listener)) : nullptr;
}

void SetQuiet(bool quiet) { S().quiet.store(quiet, std::memory_order_relaxed); }

std::string Excerpt(std::string_view text, size_t max) {
  std::string out;
  size_t used = 0;
  for (; used < text.size(); ++used) {
    const auto c = static_cast<unsigned char>(text[used]);
    char piece[8];
    if (c == '\\') std::snprintf(piece, sizeof piece, "\\\\");
    else if (c < 0x20 || c >= 0x7f) std::snprintf(piece, sizeof piece, "\\x%02x", c);
    else piece[0] = static_cast<char>(c), piece[1] = 0;
    if (out.size() + std::strlen(piece) > max) break;
    out += piece;
  }
  if (used < text.size()) out += "... (" + std::to_string(text.size()) + " bytes)";
  return out;
}

}  // namespace platform::Log
