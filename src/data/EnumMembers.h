#pragma once
// Member names of the enumerations that authored tables and the store spell out as text.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

/// One named member of an enumeration.
struct EnumMember {
  std::string_view name;
  int32_t value;
};

/// Specialised next to each enumeration read from text: `static constexpr std::array members`.
template <class E>
struct EnumMembers;

/// True for enumerations that declare their members' names.
template <class E>
concept NamedEnum = requires {
  EnumMembers<E>::members;
};

/// The member's name, or nothing for a number that names no member.
template <NamedEnum E>
constexpr std::optional<std::string_view> EnumName(E value) {
  for (const auto& m : EnumMembers<E>::members)
    if (m.value == static_cast<int32_t>(value)) return m.name;
  return std::nullopt;
}

/// The member named exactly `name` (letter case matters), or nothing.
template <NamedEnum E>
constexpr std::optional<E> EnumFromName(std::string_view name) {
  for (const auto& m : EnumMembers<E>::members)
    if (m.name == name) return static_cast<E>(m.value);
  return std::nullopt;
}
