#pragma once
// Readers shared by the skeleton and animator documents; each throws LoadError naming the
// file and the element.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/skeleton.h"

namespace platform::skeleton_json {

[[noreturn]] void Fail(const std::string& file, const std::string& where, const std::string& what);
float Number(const nlohmann::json& j, const char* key, float fallback, const std::string& file, const std::string& where);
Color ParseColor(const nlohmann::json& v, const std::string& file, const std::string& where);
Curve ParseCurve(const nlohmann::json& key, const std::string& file, const std::string& where);
/// The key's time; keys must not go back in time.
float KeyTime(const nlohmann::json& key, float previous, const std::string& file, const std::string& where);
const nlohmann::json& Array(const nlohmann::json& j, const std::string& file, const std::string& where);
std::vector<FloatKey> ParseFloatKeys(const nlohmann::json& arr, const char* valueKey, const std::string& file, const std::string& where);

}  // namespace platform::skeleton_json
