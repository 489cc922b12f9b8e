#pragma once
// The toolbox part of UltilsFuntion: parsing and text, random picks, grid and geometry
// helpers; the image helpers come from UltilsImages. UltilsFuntion derives from it, so every
// helper here is called as UltilsFuntion::Name.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "data/CSVSerializer.h"
#include "data/EnumMembers.h"
#include "platform/math.h"
#include "platform/scene.h"
#include "util/ToolboxTypes.h"
#include "util/UltilsImages.h"

namespace VantorFramework {

/// Static helpers; see the file comment.
class UltilsToolbox : public UltilsImages {
 public:
  UltilsToolbox() = delete;

  // Parsing and text.

  /// The member named `value` with letter case ignored; an unknown name throws
  /// std::invalid_argument listing the members.
  template <NamedEnum T>
  static T ParseEnum(std::string_view value);
  /// Empty text gives an empty array; otherwise one element per piece between `_char_split`s
  /// (empty pieces kept), each read as a table cell of type T is; a bad piece throws CsvError.
  template <class T>
  static std::vector<T> ParseArray(std::string_view _stringArray, char _char_split);
  /// The same as ParseArray.
  template <class T>
  static std::vector<T> ParseList(std::string_view _stringArray, char _char_split) {
    return ParseArray<T>(_stringArray, _char_split);
  }
  /// "(1.5, 2, 0)": the first and last characters dropped, three numbers between commas, with
  /// the full stop as decimal mark and spaces allowed; anything else throws std::invalid_argument.
  static platform::Vec3 ParseVector3(std::string_view _stringVector);
  /// Pieces between `_char_split`s (which must not be a comma), each read by ParseVector3.
  static std::vector<platform::Vec3> ParseArrayVector3(std::string_view _stringArray, char _char_split);
  /// The same as ParseArrayVector3.
  static std::vector<platform::Vec3> ParseListVector3(std::string_view _stringArray, char _char_split) {
    return ParseArrayVector3(_stringArray, _char_split);
  }
  /// The elements' texts joined with `_char_split`; an empty sequence gives "".
  template <class T>
  static std::string ConvertArrayToString(const std::vector<T>& array, char _char_split);
  /// The same as ConvertArrayToString.
  template <class T>
  static std::string ConvertListToString(const std::vector<T>& list, char _char_split) {
    return ConvertArrayToString(list, _char_split);
  }
  /// The text of one value as ConvertArrayToString writes it.
  template <class T>
  static std::string ToText(const T& value);

  // Randomness.

  /// The generator behind every random helper here.
  static std::mt19937& RandomEngine();
  /// Makes the random helpers repeatable.
  static void SeedRandom(uint32_t seed);
  /// A weighted pick over percentages with a draw from 0 to 100; see the overload.
  static const RandomData* RandomItem(const std::vector<RandomData>& data);
  /// The first entry whose running sum of probabilities exceeds `draw`; its callback runs.
  /// Nullptr (and no callback) when the probabilities sum to `draw` or less.
  static const RandomData* RandomItem(const std::vector<RandomData>& data, float draw);
  /// A uniform random permutation, in place.
  template <class T>
  static void ShuffleList(std::vector<T>& inputList) {
    std::shuffle(inputList.begin(), inputList.end(), RandomEngine());
  }
  /// A uniformly random declared member.
  template <NamedEnum T>
  static T RandomEnumValue() {
    const auto& members = EnumMembers<T>::members;
    std::uniform_int_distribution<size_t> pick(0, members.size() - 1);
    return static_cast<T>(members[pick(RandomEngine())].value);
  }

  // Grids and geometry.

  /// Whole turns removed (by the angle's integer part), then brought into
  /// [minRange, minRange + 360] by one turn up or down.
  static float NormalizeAngle(float _angle, float minRange);
  /// As above, but one turn is taken off when the result exceeds `maxRange`.
  static float NormalizeAngle(float _angle, float minRange, float maxRange);
  /// 0 <= x < width and 0 <= y < height.
  static bool IsInsideMatrix(int x, int y, int width, int height);
  /// The point with x clamped to 0..width-1 and y to 0..height-1.
  static platform::Vec2Int ClaimInsideMaxtrix(int x, int y, int width, int height);
  /// True on the grid's outer ring.
  static bool IsPointInBorderMatrix(int x, int y, int width, int height);
  /// True when `pos` lies strictly inside the box's x-y extent grown by `offset` on every side.
  static bool IsPosInRange(platform::Vec3 pos, const Bounds& bounds, float offset);
  /// x * y * z.
  static float VolumeVector(platform::Vec3 _vectorinput);
  /// True when both corners of `mycol` lie inside `other` (borders included).
  static bool InsideCol(const Bounds& mycol, const Bounds& other);
  /// Sum of normal * normal impulse + (normal.y, -normal.x) * tangent impulse over the contacts.
  static platform::Vec2 ComputeTotalImpulse(const std::vector<ContactImpulse2D>& contacts);
  /// Names from the root down to `trTarget`, joined with "/".
  static std::string GetChildHierachyPath(const platform::Transform& trTarget);
  /// Rows of a two-dimensional array.
  template <class T>
  static std::vector<std::vector<T>> ConvertMatrix(const Array2D<T>& matrix);
  /// A two-dimensional array of (row count, first row's length); a shorter row throws
  /// std::invalid_argument, a longer one is cut.
  template <class T>
  static Array2D<T> ConvertMatrix(const std::vector<std::vector<T>>& rows);
};

template <NamedEnum T>
T UltilsToolbox::ParseEnum(std::string_view value) {
  auto lower = [](std::string_view s) {
    std::string out(s);
    for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
  };
  const std::string wanted = lower(value);
  std::string names;
  for (const auto& m : EnumMembers<T>::members) {
    if (lower(m.name) == wanted) return static_cast<T>(m.value);
    names += (names.empty() ? "" : ", ") + std::string(m.name);
  }
  throw std::invalid_argument("'" + std::string(value) + "' is not a member name (" + names + ")");
}

template <class T>
std::vector<T> UltilsToolbox::ParseArray(std::string_view _stringArray, char _char_split) {
  std::vector<T> out;
  if (_stringArray.empty()) return out;
  size_t start = 0;
  for (;;) {
    const size_t end = _stringArray.find(_char_split, start);
    const auto piece = _stringArray.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if constexpr (std::is_same_v<T, std::string>)
      out.emplace_back(piece);
    else
      out.push_back(CsvConvert<T>::From(piece));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return out;
}

template <class T>
std::string UltilsToolbox::ToText(const T& value) {
  if constexpr (std::is_same_v<T, std::string> || std::is_convertible_v<T, std::string_view>) {
    return std::string(value);
  } else if constexpr (std::is_same_v<T, bool>) {
    return value ? "True" : "False";
  } else if constexpr (NamedEnum<T>) {
    return std::string(EnumName(value).value_or(std::to_string(static_cast<int64_t>(value))));
  } else if constexpr (std::is_integral_v<T>) {
    return std::to_string(value);
  } else if constexpr (std::is_floating_point_v<T>) {
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, end);
  } else if constexpr (std::is_same_v<T, platform::Vec3>) {
    return "(" + ToText(value.x) + ", " + ToText(value.y) + ", " + ToText(value.z) + ")";
  } else if constexpr (std::is_same_v<T, platform::Vec2>) {
    return "(" + ToText(value.x) + ", " + ToText(value.y) + ")";
  } else {
    static_assert(sizeof(T) == 0, "no text form for this type");
  }
}

template <class T>
std::string UltilsToolbox::ConvertArrayToString(const std::vector<T>& array, char _char_split) {
  std::string out;
  for (size_t i = 0; i < array.size(); ++i) {
    if (i > 0) out += _char_split;
    out += ToText(array[i]);
  }
  return out;
}

template <class T>
std::vector<std::vector<T>> UltilsToolbox::ConvertMatrix(const Array2D<T>& matrix) {
  std::vector<std::vector<T>> rows(matrix.rows);
  for (int i = 0; i < matrix.rows; ++i)
    for (int j = 0; j < matrix.columns; ++j) rows[i].push_back(matrix.at(i, j));
  return rows;
}

template <class T>
Array2D<T> UltilsToolbox::ConvertMatrix(const std::vector<std::vector<T>>& rows) {
  if (rows.empty()) return {};
  Array2D<T> out(static_cast<int>(rows.size()), static_cast<int>(rows[0].size()));
  for (int i = 0; i < out.rows; ++i) {
    if (static_cast<int>(rows[i].size()) < out.columns)
      throw std::invalid_argument("row " + std::to_string(i) + " has " + std::to_string(rows[i].size()) +
                                  " elements, fewer than the first row's " + std::to_string(out.columns));
    for (int j = 0; j < out.columns; ++j) out.at(i, j) = rows[i][j];
  }
  return out;
}

}  // namespace VantorFramework
