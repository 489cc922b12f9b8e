/*
 * Splits table text into rows, indexes headers or keys, and converts cell text to typed values.
 * Parse feeds the record builders, which look up each field's column through ReadHeader, or its
 * row through ReadKeys, and pass the cell to a CsvText conversion. A conversion knows only its
 * text, so it throws a CsvError holding just a reason; the callers add column, row and table
 * through Within as the error travels outwards. No state is kept between calls.
 */
#include "data/CSVSerializer.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

#include "platform/log.h"

namespace {

std::string Describe(const CsvWhere& w, const std::string& reason) {
  std::string out = w.table.empty() ? std::string("table") : w.table;
  std::string at;
  if (w.row >= 0) {
    at += "row " + std::to_string(w.row);
    if (w.line > 0) at += " (line " + std::to_string(w.line) + ")";
  } else if (w.line > 0) {
    at += "line " + std::to_string(w.line);
  }
  if (w.column > 0) {
    if (!at.empty()) at += ", ";
    at += "column " + std::to_string(w.column);
    if (!w.field.empty()) at += " '" + w.field + "'";
  } else if (!w.field.empty()) {
    if (!at.empty()) at += ", ";
    at += "field '" + w.field + "'";
  }
  if (!at.empty()) out += ": " + at;
  return out + ": " + reason;
}

// The range from tab to carriage return covers the line breaks, vertical tab and form feed. Unlike
// std::isspace, the test does not depend on the locale and accepts negative char values.
bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// A cell as an error line may quote it: short, control bytes escaped.
std::string Quoted(std::string_view text) { return "'" + platform::Log::Excerpt(text) + "'"; }

// Sign and digits only; the caller has trimmed.
template <class I>
bool ParseInteger(std::string_view t, I& out) {
  // std::from_chars takes no leading plus, so it is removed here. The second test then refuses
  // "+-5", which would otherwise read as -5.
  if (!t.empty() && t.front() == '+') {
    t.remove_prefix(1);
    if (!t.empty() && t.front() == '-') return false;
  }
  if (t.empty()) return false;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), out);
  // Too many digits is an error of its own; returning false means only that the text is not an
  // integer.
  if (ec == std::errc::result_out_of_range) throw CsvError(CsvWhere(), Quoted(t) + " is out of range");
  // The whole text must be used up, so "12x" fails although from_chars reads 12 from it.
  return ec == std::errc() && end == t.data() + t.size();
}

template <class I>
I ToInteger(std::string_view text, const char* what) {
  I value{};
  if (!ParseInteger(CsvText::Trim(text), value)) throw CsvError(CsvWhere(), Quoted(text) + " is not " + what);
  return value;
}

// Checks the decimal-number grammar and returns it without group commas, ready for from_chars.
std::string CleanNumber(std::string_view text) {
  const auto t = CsvText::Trim(text);
  std::string out;
  size_t i = 0;
  // Only a minus is copied, because from_chars rejects a leading plus.
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
    if (t[i] == '-') out += '-';
    ++i;
  }
  int mantissaDigits = 0;
  // A comma is accepted once a digit has been seen, and group sizes are not checked: "1,234.5"
  // becomes "1234.5", while ",5" stops here and fails at the end.
  while (i < t.size() && (std::isdigit(static_cast<unsigned char>(t[i])) || (t[i] == ',' && mantissaDigits > 0))) {
    if (t[i] != ',') {
      out += t[i];
      ++mantissaDigits;
    }
    ++i;
  }
  if (i < t.size() && t[i] == '.') {
    out += '.';
    ++i;
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) {
      out += t[i++];
      ++mantissaDigits;
    }
  }
  // An empty result means bad text. Digits on either side of the full stop are enough, so ".5" and
  // "5." both pass, but "." does not.
  if (mantissaDigits == 0) return {};
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    out += 'e';
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) out += t[i++];
    int expDigits = 0;
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) {
      out += t[i++];
      ++expDigits;
    }
    // An exponent mark needs at least one digit after it, which also lets ToWide look at the
    // character following the 'e'.
    if (expDigits == 0) return {};
  }
  if (i != t.size()) return {};
  return out;
}

// A decimal number as long double, so that the range of float or double can be checked after;
// an underflow reads as zero.
long double ToWide(std::string_view text) {
  const std::string clean = CleanNumber(text);
  if (clean.empty()) throw CsvError(CsvWhere(), Quoted(text) + " is not a decimal number");
  long double value = 0;
  const auto [end, ec] = std::from_chars(clean.data(), clean.data() + clean.size(), value);
  if (ec == std::errc::result_out_of_range) {
    const auto e = clean.find('e');
    // The exponent's sign tells the two range errors apart: a negative one means too small, giving
    // a zero with the number's own sign.
    if (e != std::string::npos && clean[e + 1] == '-') return clean.front() == '-' ? -0.0L : 0.0L;
    throw CsvError(CsvWhere(), Quoted(text) + " is out of range");
  }
  if (ec != std::errc() || end != clean.data() + clean.size())
    throw CsvError(CsvWhere(), Quoted(text) + " is not a decimal number");
  return value;
}

// Parsed straight into F so that the value is rounded once; the wide reading only tells an
// underflow (read as the nearest tiny value or zero) from an overflow.
template <class F>
F ToFloating(std::string_view text) {
  const std::string clean = CleanNumber(text);
  if (clean.empty()) throw CsvError(CsvWhere(), Quoted(text) + " is not a decimal number");
  F value = 0;
  const auto [end, ec] = std::from_chars(clean.data(), clean.data() + clean.size(), value);
  if (ec == std::errc() && end == clean.data() + clean.size()) return value;
  const long double wide = ToWide(text);
  // For a float, "1e-50" is out of range but its wide value is below 1, so it becomes 0; "1e40" is
  // not below 1 and is reported.
  if (std::fabs(wide) < 1) return static_cast<F>(wide);
  throw CsvError(CsvWhere(), Quoted(text) + " is out of range");
}

// A text with a full stop is a number rounded half to even; otherwise an integer.
template <class I>
I ToRounded(std::string_view text, const char* what) {
  // Without a full stop the exponent form is refused: "1e3" fails, while "1.0e3" gives 1000.
  if (text.find('.') == std::string_view::npos) return ToInteger<I>(text, what);
  // The range is checked after rounding. For int16_t, "32767.4" gives 32767, but "32767.5" rounds
  // to 32768 and is out of range. Halves go to the even neighbour under the default rounding mode:
  // "2.5" gives 2 and "3.5" gives 4.
  const long double rounded = std::nearbyint(ToWide(text));
  if (rounded < static_cast<long double>(std::numeric_limits<I>::min()) ||
      rounded > static_cast<long double>(std::numeric_limits<I>::max()))
    throw CsvError(CsvWhere(), Quoted(text) + " is out of range");
  return static_cast<I>(rounded);
}

}  // namespace

// The base class is initialised first, so Describe reads both arguments before they are moved into
// the members.
CsvError::CsvError(CsvWhere where, std::string reason)
    : std::runtime_error(Describe(where, reason)), where_(std::move(where)), reason_(std::move(reason)) {}

// Parts already set win, so the innermost and most exact position is kept. Building a new error
// from the bare reason renews the what() text without nesting one message in another.
CsvError CsvError::Within(const CsvWhere& outer) const {
  CsvWhere w = where_;
  if (w.table.empty()) w.table = outer.table;
  if (w.row < 0) w.row = outer.row;
  if (w.line == 0) w.line = outer.line;
  if (w.column == 0) w.column = outer.column;
  if (w.field.empty()) w.field = outer.field;
  return CsvError(std::move(w), reason_);
}

namespace CsvText {

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

int32_t ToInt32(std::string_view text) {
  // ParseInteger would refuse the full stop too; testing first gives a message that says why "5.0"
  // is not accepted.
  if (text.find('.') != std::string_view::npos)
    throw CsvError(CsvWhere(), Quoted(text) + " is not an integer (a whole number without a decimal point)");
  return ToInteger<int32_t>(text, "an integer");
}
int64_t ToInt64(std::string_view text) { return ToRounded<int64_t>(text, "an integer"); }
int16_t ToInt16(std::string_view text) { return ToRounded<int16_t>(text, "an integer"); }
float ToFloat(std::string_view text) { return ToFloating<float>(text); }
double ToDouble(std::string_view text) { return ToFloating<double>(text); }

bool ToBool(std::string_view text) {
  const auto t = Trim(text);
  // Only the cell is lowered, so the words passed in must be lower case.
  auto equalsNoCase = [t](std::string_view word) {
    if (t.size() != word.size()) return false;
    for (size_t i = 0; i < t.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(t[i])) != word[i]) return false;
    return true;
  };
  if (equalsNoCase("true")) return true;
  if (equalsNoCase("false")) return false;
  throw CsvError(CsvWhere(), Quoted(text) + " is not true or false");
}

std::optional<int32_t> ToEnumNumber(std::string_view text) {
  int32_t value = 0;
  try {
    if (ParseInteger(Trim(text), value)) return value;
  } catch (const CsvError&) {
    // Thrown again so that the message quotes the text as passed in, not the part left after
    // ParseInteger removed a plus.
    throw CsvError(CsvWhere(), Quoted(text) + " is out of range");
  }
  return std::nullopt;
}

// Going through the shortest text keeps printed values tidy: 0.1f gives 0.1, where a plain cast
// gives about 0.100000001. The cast remains as the fallback.
double Widen(float value) {
  char buf[32];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  double out = value;
  if (ec == std::errc()) std::from_chars(buf, end, out);
  return out;
}

}  // namespace CsvText

CSVSerializer::Rows CSVSerializer::ParseCSV(std::string_view text, char separator) {
  return Parse(text, separator).rows;
}

CSVSerializer::ParsedRows CSVSerializer::Parse(std::string_view text, char separator) {
  // A UTF-8 byte-order mark is an encoding artefact of spreadsheet exports, not header text.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  ParsedRows out;
  Row row;
  std::string buffer;
  bool quoted = false;
  int line = 1;
  int rowLine = 0;  // line of the row's first character; 0 while the row has none
  auto endCell = [&] {
    // A moved-from string has no guaranteed content, hence the clear before the next cell.
    row.push_back(std::move(buffer));
    buffer.clear();
  };
  auto endRow = [&] {
    // A row without cells is dropped, so blank lines add nothing and rows and lines stay index for
    // index.
    if (row.empty()) return;
    out.rows.push_back(std::move(row));
    out.lines.push_back(rowLine);
    row.clear();
    rowLine = 0;
  };
  auto isBreak = [](char c) { return c == '\r' || c == '\n'; };
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const char next = i + 1 < text.size() ? text[i + 1] : '\0';
    // Tells the '\0' used as filler after the last character from a real zero byte in the text.
    const bool hasNext = i + 1 < text.size();
    if (!quoted) {
      if (isBreak(c)) {
        // An empty buffer adds no cell at a line break. This keeps a closing quote from being
        // followed by an extra cell, and it means "a,b," yields two cells, not three.
        if (!buffer.empty()) endCell();
        endRow();
      } else {
        // Set once per row, so a row whose quoted cells span several lines still reports the line
        // it began on.
        if (rowLine == 0) rowLine = line;
        if (c == separator) {
          endCell();
        } else if (c == '"') {
          quoted = true;
        } else {
          buffer += c;
        }
      }
    } else if (hasNext && ((c == '\\' && next == '"') || (c == '"' && next == '"'))) {
      // Both \" and "" stand for one quote, and the second character is skipped so that it cannot
      // close the cell.
      buffer += '"';
      ++i;
    } else if (c == '\\' && hasNext && next == 'n') {
      buffer += '\n';
      ++i;
    } else if (c != '"') {
      buffer += c;
    } else {
      endCell();
      quoted = false;
      // The closing quote has already ended the cell. Leaving the separator in place would add an
      // empty one, making "a",b three cells instead of two.
      if (hasNext && next == separator) ++i;
    }
    // One line per LF, per CR not followed by LF.
    if (c == '\n' || (c == '\r' && next != '\n')) ++line;
  }
  if (!buffer.empty()) endCell();
  endRow();
  return out;
}

std::string CSVSerializer::FoldHeader(std::string_view header) {
  std::string out;
  for (const char c : header) {
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
      out += c;
    else if (c >= 'A' && c <= 'Z')
      out += static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

CSVSerializer::HeaderTable CSVSerializer::ReadHeader(const Rows& rows, std::string_view table,
                                                     const std::vector<int>* lines) {
  if (rows.empty())
    throw CsvError(CsvWhere().Table(table), "the table has no rows, not even a header (missing or empty)");
  HeaderTable header;
  const Row& head = rows[0];
  for (size_t i = 0; i < head.size(); ++i) {
    const int column = static_cast<int>(i);
    // Exact names must be new, even against the folded form of an earlier column: after "Item ID",
    // which also registers "itemid", a column headed "itemid" is a duplicate.
    const auto [it, added] = header.emplace(head[i], column);
    if (!added) {
      throw CsvError(CsvWhere().Table(table).Row(0).Line(LineOf(lines, 0)).Column(column + 1).Field(head[i]),
                     "duplicate header: column " + std::to_string(it->second + 1) + " ('" + head[it->second] +
                         "') already stands for this name");
    }
    // A folded name that is already taken is left with its first column, without an error.
    header.emplace(FoldHeader(head[i]), column);
  }
  return header;
}

std::map<std::string, int, std::less<>> CSVSerializer::ReadKeys(const Rows& rows, int id_col, std::string_view table,
                                                                const std::vector<int>* lines) {
  if (rows.empty())
    throw CsvError(CsvWhere().Table(table), "the table has no rows, not even a header (missing or empty)");
  std::map<std::string, int, std::less<>> keys;
  for (size_t r = 1; r < rows.size(); ++r) {
    const int row = static_cast<int>(r);
    // Each row after the header must reach the key column, even if its other cells are empty.
    if (id_col < 0 || id_col >= static_cast<int>(rows[r].size()))
      throw CsvError(CsvWhere().Table(table).Row(row).Line(LineOf(lines, r)).Column(id_col + 1),
                     "the row has no key cell");
    const std::string& cell = rows[r][id_col];
    // Rows with an empty key cell are passed over, so they can be repeated freely.
    if (cell.empty()) continue;
    // Only trailing white space is dropped: "speed " matches the field "speed", " speed" does not.
    std::string_view key = cell;
    while (!key.empty() && IsSpace(key.back())) key.remove_suffix(1);
    const auto [it, added] = keys.emplace(std::string(key), row);
    if (!added)
      throw CsvError(CsvWhere().Table(table).Row(row).Line(LineOf(lines, r)).Column(id_col + 1).Field(key),
                     "duplicate key: row " + std::to_string(it->second) + " has it already");
  }
  return keys;
}

void CSVSerializer::LogMiss(std::string_view field) { platform::Log::Info("Miss " + std::string(field)); }
