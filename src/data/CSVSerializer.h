#pragma once
// Authored comma-separated tables turned into typed records.
//
// A record type lists its fields in a hand-written table (`static const CsvFieldTable<T>&
// CsvFields()`, in declaration order): each entry has the field's exact name, its kind, a
// setter from cell text and a getter for printing. The first row of a table is its header; a
// column fills the field whose name equals the header text, or the header's folded form
// (ASCII letters lowered, everything but letters and digits dropped). Every failure ends the
// read with a CsvError naming the table, row, column and reason; nothing partial is returned.
#include <concepts>
#include <cstdint>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/log.h"
#include "data/EnumMembers.h"
#include "platform/resources.h"

/// Where a table read failed; unknown parts stay at their defaults. Set parts by chaining:
/// CsvWhere().Table(t).Row(2).Column(3).
struct CsvWhere {
  std::string table;  ///< the name the caller gave the table (a resource path or a file)
  int row = -1;       ///< row index: 0 is the header, 1 the first record
  int line = 0;       ///< 1-based text line where the row starts; 0 when read from rows
  int column = 0;     ///< 1-based cell index
  std::string field;  ///< the header text or field name of that column

  CsvWhere& Table(std::string_view v) {
    table = v;
    return *this;
  }
  CsvWhere& Row(int v) {
    row = v;
    return *this;
  }
  CsvWhere& Line(int v) {
    line = v;
    return *this;
  }
  CsvWhere& Column(int v) {
    column = v;
    return *this;
  }
  CsvWhere& Field(std::string_view v) {
    field = v;
    return *this;
  }
};

/// A table read that failed: a bad grammar-level shape, a duplicate key or a cell that does not
/// convert. what() reads "table: row R (line L), column C 'field': reason".
class CsvError : public std::runtime_error {
 public:
  CsvError(CsvWhere where, std::string reason);
  const CsvWhere& where() const { return where_; }
  const std::string& reason() const { return reason_; }
  /// The same error with the parts of `outer` that this one does not know yet filled in.
  CsvError Within(const CsvWhere& outer) const;

 private:
  CsvWhere where_;
  std::string reason_;
};

/// The value kinds a record field can have.
enum class CsvKind { String, Int32, Int64, Int16, Float32, Float64, Bool, Enum, TemplateRef, Array };

/// A field value read back from a record, for printing. `None` is a field not printed
/// (a template reference).
struct CsvValue {
  enum class Type { None, String, Integer, Number, Bool, Enum, Array };
  Type type = Type::None;
  std::string text;     ///< String; Enum: the member name
  int64_t integer = 0;  ///< Integer; Enum: the member number
  double number = 0;    ///< Number (a single-precision value widened from its shortest text)
  bool flag = false;
  std::vector<CsvValue> items;  ///< Array

  static CsvValue OfString(std::string v) {
    CsvValue out;
    out.type = Type::String;
    out.text = std::move(v);
    return out;
  }
  static CsvValue OfInteger(int64_t v) {
    CsvValue out;
    out.type = Type::Integer;
    out.integer = v;
    return out;
  }
  static CsvValue OfNumber(double v) {
    CsvValue out;
    out.type = Type::Number;
    out.number = v;
    return out;
  }
  static CsvValue OfBool(bool v) {
    CsvValue out;
    out.type = Type::Bool;
    out.flag = v;
    return out;
  }
  static CsvValue OfEnum(std::string_view name, int32_t v) {
    CsvValue out;
    out.type = Type::Enum;
    out.text = name;
    out.integer = v;
    return out;
  }
  static CsvValue OfArray() {
    CsvValue out;
    out.type = Type::Array;
    return out;
  }
};

/// Text conversions of the table format; each throws CsvError (reason only) on bad text.
namespace CsvText {
/// Drops the ASCII white space (tab, line breaks, vertical tab, form feed, space) at both ends.
std::string_view Trim(std::string_view text);
/// Optional sign and decimal digits, white space around; out of range is an error.
int32_t ToInt32(std::string_view text);
/// As ToInt32; a text with a full stop is read as a number and rounded, halves to even.
int64_t ToInt64(std::string_view text);
int16_t ToInt16(std::string_view text);
/// A decimal number with the full stop as decimal mark, optional sign, exponent and
/// digit-group commas, white space around; whatever the process locale.
float ToFloat(std::string_view text);
double ToDouble(std::string_view text);
/// The words true or false in any letter case, white space around.
bool ToBool(std::string_view text);
/// An integer for an enumeration's number, or nothing when the text is not one.
std::optional<int32_t> ToEnumNumber(std::string_view text);
/// Shortest text that reads back to the same float, widened to double.
double Widen(float value);
}  // namespace CsvText

/// Conversion of one field type: `kind`, `From(text)` and `To(value)`.
template <class M>
struct CsvConvert;

template <>
struct CsvConvert<std::string> {
  static constexpr CsvKind kind = CsvKind::String;
  static std::string From(std::string_view text) { return std::string(text); }
  static CsvValue To(const std::string& v) { return CsvValue::OfString(v); }
};
template <>
struct CsvConvert<int32_t> {
  static constexpr CsvKind kind = CsvKind::Int32;
  static int32_t From(std::string_view text) { return CsvText::ToInt32(text); }
  static CsvValue To(int32_t v) { return CsvValue::OfInteger(v); }
};
template <>
struct CsvConvert<int64_t> {
  static constexpr CsvKind kind = CsvKind::Int64;
  static int64_t From(std::string_view text) { return CsvText::ToInt64(text); }
  static CsvValue To(int64_t v) { return CsvValue::OfInteger(v); }
};
template <>
struct CsvConvert<int16_t> {
  static constexpr CsvKind kind = CsvKind::Int16;
  static int16_t From(std::string_view text) { return CsvText::ToInt16(text); }
  static CsvValue To(int16_t v) { return CsvValue::OfInteger(v); }
};
template <>
struct CsvConvert<float> {
  static constexpr CsvKind kind = CsvKind::Float32;
  static float From(std::string_view text) { return CsvText::ToFloat(text); }
  static CsvValue To(float v) { return CsvValue::OfNumber(CsvText::Widen(v)); }
};
template <>
struct CsvConvert<double> {
  static constexpr CsvKind kind = CsvKind::Float64;
  static double From(std::string_view text) { return CsvText::ToDouble(text); }
  static CsvValue To(double v) { return CsvValue::OfNumber(v); }
};
template <>
struct CsvConvert<bool> {
  static constexpr CsvKind kind = CsvKind::Bool;
  static bool From(std::string_view text) { return CsvText::ToBool(text); }
  static CsvValue To(bool v) { return CsvValue::OfBool(v); }
};
/// A template reference is filled by the loader, never from a cell.
template <>
struct CsvConvert<platform::PrefabPtr> {
  static constexpr CsvKind kind = CsvKind::TemplateRef;
  [[noreturn]] static platform::PrefabPtr From(std::string_view) {
    throw CsvError(CsvWhere(), "a template reference cannot be read from a table; leave the cell empty");
  }
  static CsvValue To(const platform::PrefabPtr&) { return {}; }
};
/// An enumeration: a member name (exact letter case, white space around) or a member's number.
template <NamedEnum E>
struct CsvConvert<E> {
  static constexpr CsvKind kind = CsvKind::Enum;
  static E From(std::string_view text) {
    const auto trimmed = CsvText::Trim(text);
    if (auto byName = EnumFromName<E>(trimmed)) return *byName;
    if (auto number = CsvText::ToEnumNumber(trimmed)) {
      if (EnumName(static_cast<E>(*number))) return static_cast<E>(*number);
      throw CsvError(CsvWhere(), "'" + platform::Log::Excerpt(text) + "' is not the number of a member");
    }
    std::string names;
    for (const auto& m : EnumMembers<E>::members) names += (names.empty() ? "" : ", ") + std::string(m.name);
    throw CsvError(CsvWhere(), "'" + platform::Log::Excerpt(text) + "' is not a member name (" + names + ") or number");
  }
  static CsvValue To(E v) {
    const auto name = EnumName(v);
    return CsvValue::OfEnum(name.value_or(""), static_cast<int32_t>(v));
  }
};
/// An array: the cell split at every comma (n commas give n + 1 elements).
template <class E>
struct CsvConvert<std::vector<E>> {
  static constexpr CsvKind kind = CsvKind::Array;
  static std::vector<E> From(std::string_view text) {
    std::vector<E> out;
    size_t start = 0;
    for (;;) {
      const size_t comma = text.find(',', start);
      const auto piece = text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
      try {
        out.push_back(CsvConvert<E>::From(piece));
      } catch (const CsvError& e) {
        throw CsvError(CsvWhere(), "element " + std::to_string(out.size() + 1) + ": " + e.reason());
      }
      if (comma == std::string_view::npos) break;
      start = comma + 1;
    }
    return out;
  }
  static CsvValue To(const std::vector<E>& v) {
    CsvValue out = CsvValue::OfArray();
    for (const auto& e : v) out.items.push_back(CsvConvert<E>::To(e));
    return out;
  }
};

/// One entry of a record's field table.
template <class T>
struct CsvField {
  std::string_view name;
  CsvKind kind;
  std::function<void(T&, std::string_view)> set;  ///< converts a non-empty cell and stores it
  std::function<CsvValue(const T&)> get;
};

/// A record's fields in declaration order.
template <class T>
using CsvFieldTable = std::vector<CsvField<T>>;

/// An entry of a field table for the data member `member` named `name`.
template <class T, class M>
CsvField<T> CsvMember(std::string_view name, M T::*member) {
  return {name, CsvConvert<M>::kind,
          [member](T& record, std::string_view text) { record.*member = CsvConvert<M>::From(text); },
          [member](const T& record) { return CsvConvert<M>::To(record.*member); }};
}

/// A record type that can be read from a table.
template <class T>
concept CsvRecord = std::is_default_constructible_v<T> && requires {
  { T::CsvFields() } -> std::same_as<const CsvFieldTable<T>&>;
};

/// Reads authored tables into records. Stateless: every call builds its own header table.
class CSVSerializer {
 public:
  using Row = std::vector<std::string>;
  using Rows = std::vector<Row>;
  /// Header text (exact and folded) to column index.
  using HeaderTable = std::map<std::string, int, std::less<>>;

  /// Splits text into rows of cells (quotes, doubled quotes, backslash escapes inside quotes;
  /// blank lines produce no row). A leading UTF-8 byte-order mark is skipped.
  static Rows ParseCSV(std::string_view text, char separator);

  /// Records from a table's text; `table` names it in errors.
  template <CsvRecord T>
  static std::vector<T> Deserialize(std::string_view text, std::string_view table = {}) {
    auto parsed = Parse(text, ',');
    return CreateArray<T>(parsed.rows, table, &parsed.lines);
  }
  /// Records from rows already split.
  template <CsvRecord T>
  static std::vector<T> Deserialize(const Rows& rows, std::string_view table = {}) {
    return CreateArray<T>(rows, table);
  }
  /// One record from a two-column key/value table (column indices from 0).
  template <CsvRecord T>
  static T DeserializeIdValue(std::string_view text, int id_col, int value_col, std::string_view table = {}) {
    auto parsed = Parse(text, ',');
    return CreateIdValue<T>(parsed.rows, id_col, value_col, table, &parsed.lines);
  }
  template <CsvRecord T>
  static T DeserializeIdValue(const Rows& rows, int id_col, int value_col, std::string_view table = {}) {
    return CreateIdValue<T>(rows, id_col, value_col, table);
  }

  /// Row 0 is the header; one record per following row, in row order.
  template <CsvRecord T>
  static std::vector<T> CreateArray(const Rows& rows, std::string_view table = {},
                                    const std::vector<int>* lines = nullptr) {
    const HeaderTable header = ReadHeader(rows, table, lines);
    std::vector<T> out;
    out.reserve(rows.size() - 1);
    for (size_t r = 1; r < rows.size(); ++r) {
      try {
        out.push_back(Create<T>(rows[r], header));
      } catch (const CsvError& e) {
        throw e.Within(CsvWhere().Table(table).Row(static_cast<int>(r)).Line(LineOf(lines, r)));
      }
    }
    return out;
  }

  /// One record from one row: each field whose name the header holds takes that column's cell.
  template <CsvRecord T>
  static T Create(const Row& cols, const HeaderTable& header) {
    T record{};
    for (const auto& field : T::CsvFields()) {
      const auto it = header.find(field.name);
      if (it == header.end() || it->second >= static_cast<int>(cols.size())) continue;
      try {
        SetValue(record, field, cols[it->second]);
      } catch (const CsvError& e) {
        throw e.Within(CsvWhere().Column(it->second + 1).Field(field.name));
      }
    }
    return record;
  }

  /// Converts `value` to the field's kind and stores it; an empty text stores nothing.
  template <class T>
  static void SetValue(T& record, const CsvField<T>& field, std::string_view value) {
    if (value.empty()) return;
    field.set(record, value);
  }

  /// Key/value form: the field named by a key in column `id_col` takes that row's cell in
  /// `val_col`. A field with no key keeps its default and is logged as "Miss <name>".
  template <CsvRecord T>
  static T CreateIdValue(const Rows& rows, int id_col, int val_col, std::string_view table = {},
                         const std::vector<int>* lines = nullptr) {
    const auto keys = ReadKeys(rows, id_col, table, lines);
    T record{};
    for (const auto& field : T::CsvFields()) {
      const auto it = keys.find(field.name);
      if (it == keys.end()) {
        LogMiss(field.name);
        continue;
      }
      const Row& row = rows[it->second];
      if (val_col < 0 || val_col >= static_cast<int>(row.size())) continue;
      try {
        SetValue(record, field, row[val_col]);
      } catch (const CsvError& e) {
        throw e.Within(CsvWhere()
                           .Table(table)
                           .Row(it->second)
                           .Line(LineOf(lines, it->second))
                           .Column(val_col + 1)
                           .Field(field.name));
      }
    }
    return record;
  }

  /// The header's folded form: ASCII letters lowered, digits kept, everything else dropped.
  static std::string FoldHeader(std::string_view header);

  /// Rows with the text line on which each starts.
  struct ParsedRows {
    Rows rows;
    std::vector<int> lines;
  };
  /// ParseCSV that also records where each row starts.
  static ParsedRows Parse(std::string_view text, char separator);

 private:
  static HeaderTable ReadHeader(const Rows& rows, std::string_view table, const std::vector<int>* lines);
  static std::map<std::string, int, std::less<>> ReadKeys(const Rows& rows, int id_col, std::string_view table,
                                                          const std::vector<int>* lines);
  static void LogMiss(std::string_view field);
  static int LineOf(const std::vector<int>* lines, size_t row) {
    return lines && row < lines->size() ? (*lines)[row] : 0;
  }
};
