#pragma once
// The analytics, engine-analytics and attribution stand-ins: each appends one JSON object a
// line to its file in the player's data folder, flushed per line, so nothing is lost when the
// program ends.
#include <filesystem>
#include <mutex>
#include <string>

#include "platform/analytics_sdk.h"
#include "platform/attribution_sdk.h"

namespace platform::services {

/// Appends lines to one file; a line that cannot be written is reported in the log.
class JsonLinesFile {
 public:
  explicit JsonLinesFile(std::filesystem::path file) : file_(std::move(file)) {}
  void Append(const std::string& line);
  const std::filesystem::path& file() const { return file_; }

 private:
  std::mutex mutex_;
  std::filesystem::path file_;
};

/// {"event": NAME, "parameters": {NAME: VALUE, ...}} per event, parameters in order.
class AnalyticsFile final : public analytics::AnalyticsSdk {
 public:
  explicit AnalyticsFile(std::filesystem::path file) : out_(std::move(file)) {}
  void LogEvent(const std::string& name, const std::vector<analytics::Parameter>& parameters) override;
  const std::filesystem::path& file() const { return out_.file(); }

 private:
  JsonLinesFile out_;
};

/// {"event": NAME, "data": {...}} per custom event.
class EngineAnalyticsFile final : public analytics::EngineAnalytics {
 public:
  explicit EngineAnalyticsFile(std::filesystem::path file) : out_(std::move(file)) {}
  void CustomEvent(const std::string& name, const std::map<std::string, analytics::EngineValue>& data) override;
  const std::filesystem::path& file() const { return out_.file(); }

 private:
  JsonLinesFile out_;
};

/// {"source", "amount", "currency", and "network", "ad_unit", "placement" when known} per record.
/// The app token is only checked to be set; it is never written.
class AttributionFile final : public attribution::AttributionSdk {
 public:
  explicit AttributionFile(std::filesystem::path file) : out_(std::move(file)) {}
  void TrackAdRevenue(const attribution::AdRevenue& revenue) override;
  const std::filesystem::path& file() const { return out_.file(); }

 private:
  JsonLinesFile out_;
};

}  // namespace platform::services
