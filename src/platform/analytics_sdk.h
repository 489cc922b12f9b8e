#pragma once
// The analytics SDK (named events with parameters) and the engine's own analytics service
// (custom events with a data map). Main thread only.
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace platform::analytics {

/// One event parameter: a string or a double.
struct Parameter {
  std::string name;
  std::variant<std::string, double> value;
};

/// The analytics SDK.
class AnalyticsSdk {
 public:
  virtual ~AnalyticsSdk() = default;
  /// Logs `name` with `parameters` in their order (none for a bare event).
  virtual void LogEvent(const std::string& name, const std::vector<Parameter>& parameters) = 0;

  /// The SDK of the running application (the desktop stand-in unless replaced).
  static AnalyticsSdk& Default();
  /// Replaces it (tests); nullptr restores the stand-in.
  static void SetDefault(std::unique_ptr<AnalyticsSdk> sdk);
};

/// A value of the engine service's event data.
using EngineValue = std::variant<std::string, double, int64_t, bool>;

/// The engine's analytics service.
class EngineAnalytics {
 public:
  virtual ~EngineAnalytics() = default;
  /// Sends a custom event with its data (empty for none).
  virtual void CustomEvent(const std::string& name, const std::map<std::string, EngineValue>& data) = 0;

  static EngineAnalytics& Default();
  static void SetDefault(std::unique_ptr<EngineAnalytics> service);
};

}  // namespace platform::analytics
