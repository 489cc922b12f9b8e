/*
 * Turns each event into a compact JSON object stamped with the time in milliseconds and appends it
 * as one line. The three sinks differ only in the fields they build; they share Append, which does
 * the file access under a lock, so lines from several threads do not mix.
 */
#include "platform/services/json_lines.h"

#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/engine/engine_backend.h"
#include "platform/log.h"

namespace platform::services {
namespace {
using Json = nlohmann::ordered_json;

// On the backend's calendar, so a headless session's lines repeat.
int64_t NowMillis() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(CalendarNow().time_since_epoch()).count();
}
}  // namespace

void JsonLinesFile::Append(const std::string& line) {
  std::lock_guard lock(mutex_);
  std::error_code ec;
  // A failure here is not reported on its own: the file then fails to open, and the single check
  // after the flush catches open, write and flush alike.
  if (file_.has_parent_path()) std::filesystem::create_directories(file_.parent_path(), ec);
  std::ofstream out(file_, std::ios::app | std::ios::binary);
  out << line << '\n';
  out.flush();
  if (!out) Log::Error("services: could not append to " + file_.string());
}

void AnalyticsFile::LogEvent(const std::string& name, const std::vector<analytics::Parameter>& parameters) {
  Json params = Json::object();
  // Each value keeps its own JSON type. A repeated name keeps its first place and its last value:
  // a=1, b=2, a=3 gives {"a":3,"b":2}.
  for (const auto& p : parameters) std::visit([&](const auto& v) { params[p.name] = v; }, p.value);
  Json line{{"time_ms", NowMillis()}, {"event", name}, {"parameters", params}};
  out_.Append(line.dump());
}

void EngineAnalyticsFile::CustomEvent(const std::string& name, const std::map<std::string, analytics::EngineValue>& data) {
  Json fields = Json::object();
  // Not a structured binding: clang 14 cannot capture one in a lambda.
  for (const auto& entry : data) std::visit([&](const auto& v) { fields[entry.first] = v; }, entry.second);
  Json line{{"time_ms", NowMillis()}, {"event", name}, {"data", fields}};
  out_.Append(line.dump());
}

void AttributionFile::TrackAdRevenue(const attribution::AdRevenue& revenue) {
  Json line{{"time_ms", NowMillis()}, {"source", revenue.source}, {"amount", revenue.amount}, {"currency", revenue.currency}};
  // Unknown details leave their key out instead of writing null.
  if (revenue.network) line["network"] = *revenue.network;
  if (revenue.adUnit) line["ad_unit"] = *revenue.adUnit;
  if (revenue.placement) line["placement"] = *revenue.placement;
  out_.Append(line.dump());
}

}  // namespace platform::services
