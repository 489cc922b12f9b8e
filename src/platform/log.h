#pragma once
// The platform log: plain and error lines.
#include <functional>
#include <string>
#include <string_view>

namespace platform::Log {
void Info(std::string_view line);
void Error(std::string_view line);
/// Tests capture lines: every line also reaches the listener (nullptr removes it).
using Listener = std::function<void(bool isError, std::string_view line)>;
void SetListener(Listener listener);
/// Silences standard error output (the listener still hears every line).
void SetQuiet(bool quiet);
/// Outside input made fit for an error line: at most `max` characters, each control or
/// non-ASCII byte written as \xNN and a backslash as \\; a longer text is cut and followed by
/// "... (N bytes)".
std::string Excerpt(std::string_view text, size_t max = 80);
}  // namespace platform::Log
