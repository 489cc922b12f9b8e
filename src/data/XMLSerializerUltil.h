#pragma once
// Records to XML text and back. A record describes itself the way table records do: a
// hand-written table of its fields (`static const XmlFieldTable<T>& XmlFields()`), each with
// its exact name and member. The XML form is one root element named by the table, one child
// element per field in table order; arrays hold one <item> per element; nested records nest.
//
//   <DataBeat><id>3</id><name>Kick</name><tags><item>low</item></tags></DataBeat>
//
// Reading is strict: malformed XML, another root, an unknown or repeated element or a value
// that does not convert throws XmlError naming the element path; an absent field keeps its
// default.
#include <charconv>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "data/EnumMembers.h"

namespace VantorFramework {

/// Malformed or mismatching XML, or a record that XML cannot carry.
class XmlError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// A parsed or to-be-written element: its name, its text, and its child elements.
struct XmlElement {
  std::string name;
  std::string text;
  std::vector<XmlElement> children;
};

/// XML text of an element tree and back (pugixml underneath).
namespace XmlText {
/// The tree as an XML document with a declaration, indented.
std::string Write(const XmlElement& root);
/// The root element of a document; mixed text and elements in one element is an error.
XmlElement Parse(std::string_view text);
/// Throws XmlError when `text` holds a character that XML 1.0 cannot carry.
void CheckCarriable(std::string_view text, const std::string& where);
}  // namespace XmlText

/// Conversion of one member type: `Write(value, element)` and `Read(element, where)`.
template <class M, class Enable = void>
struct XmlConvert;

/// One entry of a record's XML field table.
template <class T>
struct XmlField {
  std::string_view name;
  std::function<void(const T&, XmlElement&, const std::string&)> write;
  std::function<void(T&, const XmlElement&, const std::string&)> read;
};

/// A record's root element name and its fields in declaration order.
template <class T>
struct XmlFieldTable {
  std::string_view root;
  std::vector<XmlField<T>> fields;
};

/// A record type with an XML field table.
template <class T>
concept XmlRecord = std::is_default_constructible_v<T> && requires {
  { T::XmlFields() } -> std::same_as<const XmlFieldTable<T>&>;
};

/// An entry of an XML field table for the data member `member` named `name`.
template <class T, class M>
XmlField<T> XmlMember(std::string_view name, M T::*member) {
  return {name,
          [member](const T& record, XmlElement& e, const std::string& where) {
            XmlConvert<M>::Write(record.*member, e, where);
          },
          [member](T& record, const XmlElement& e, const std::string& where) {
            record.*member = XmlConvert<M>::Read(e, where);
          }};
}

template <>
struct XmlConvert<std::string> {
  static void Write(const std::string& v, XmlElement& e, const std::string& where) {
    XmlText::CheckCarriable(v, where);
    e.text = v;
  }
  static std::string Read(const XmlElement& e, const std::string& where);
};

template <>
struct XmlConvert<bool> {
  static void Write(bool v, XmlElement& e, const std::string&) { e.text = v ? "true" : "false"; }
  static bool Read(const XmlElement& e, const std::string& where);
};

/// Integers in decimal.
template <class M>
struct XmlConvert<M, std::enable_if_t<std::is_integral_v<M> && !std::is_same_v<M, bool>>> {
  static void Write(M v, XmlElement& e, const std::string&) { e.text = std::to_string(v); }
  static M Read(const XmlElement& e, const std::string& where) {
    const auto text = XmlConvert<std::string>::Read(e, where);
    M value{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec == std::errc::result_out_of_range) throw XmlError(where + ": '" + text + "' is out of range");
    if (ec != std::errc() || end != text.data() + text.size() || text.empty())
      throw XmlError(where + ": '" + text + "' is not an integer");
    return value;
  }
};

/// Floating point in the shortest text that reads back to the same value.
template <class M>
struct XmlConvert<M, std::enable_if_t<std::is_floating_point_v<M>>> {
  static void Write(M v, XmlElement& e, const std::string&) {
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
    e.text.assign(buffer, end);
  }
  static M Read(const XmlElement& e, const std::string& where) {
    const auto text = XmlConvert<std::string>::Read(e, where);
    M value{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty())
      throw XmlError(where + ": '" + text + "' is not a number");
    return value;
  }
};

/// Enumerations by member name.
template <NamedEnum M>
struct XmlConvert<M> {
  static void Write(M v, XmlElement& e, const std::string& where) {
    const auto name = EnumName(v);
    if (!name) throw XmlError(where + ": " + std::to_string(static_cast<int64_t>(v)) + " names no member");
    e.text = std::string(*name);
  }
  static M Read(const XmlElement& e, const std::string& where) {
    const auto text = XmlConvert<std::string>::Read(e, where);
    if (auto value = EnumFromName<M>(text)) return *value;
    throw XmlError(where + ": '" + text + "' is not a member name");
  }
};

/// Arrays: one <item> per element.
template <class M>
struct XmlConvert<std::vector<M>> {
  static void Write(const std::vector<M>& v, XmlElement& e, const std::string& where) {
    for (size_t i = 0; i < v.size(); ++i) {
      XmlElement item{"item", {}, {}};
      XmlConvert<M>::Write(v[i], item, where + "/item[" + std::to_string(i + 1) + "]");
      e.children.push_back(std::move(item));
    }
  }
  static std::vector<M> Read(const XmlElement& e, const std::string& where) {
    if (!e.text.empty()) throw XmlError(where + ": an array holds <item> elements, not text");
    std::vector<M> out;
    for (size_t i = 0; i < e.children.size(); ++i) {
      const auto itemWhere = where + "/item[" + std::to_string(i + 1) + "]";
      if (e.children[i].name != "item") throw XmlError(itemWhere + ": unexpected <" + e.children[i].name + ">");
      out.push_back(XmlConvert<M>::Read(e.children[i], itemWhere));
    }
    return out;
  }
};

/// Nested records: their fields as child elements.
template <XmlRecord M>
struct XmlConvert<M> {
  static void Write(const M& v, XmlElement& e, const std::string& where) {
    for (const auto& field : M::XmlFields().fields) {
      XmlElement child{std::string(field.name), {}, {}};
      field.write(v, child, where + "/" + std::string(field.name));
      e.children.push_back(std::move(child));
    }
  }
  static M Read(const XmlElement& e, const std::string& where) {
    if (!e.text.empty()) throw XmlError(where + ": a record holds elements, not text");
    M record{};
    const auto& fields = M::XmlFields().fields;
    std::vector<bool> seen(fields.size(), false);
    for (const auto& child : e.children) {
      size_t i = 0;
      while (i < fields.size() && fields[i].name != child.name) ++i;
      const auto childWhere = where + "/" + child.name;
      if (i == fields.size()) throw XmlError(childWhere + ": no field of that name");
      if (seen[i]) throw XmlError(childWhere + ": appears twice");
      seen[i] = true;
      fields[i].read(record, child, childWhere);
    }
    return record;
  }
};

/// Serialises records to XML text and back.
class XMLSerializerUltil {
 public:
  XMLSerializerUltil() = delete;

  /// The record as an XML document.
  template <XmlRecord T>
  static std::string SerializeXML(const T& data) {
    const auto root = std::string(T::XmlFields().root);
    XmlElement e{root, {}, {}};
    XmlConvert<T>::Write(data, e, root);
    return XmlText::Write(e);
  }

  /// The record read back from `xmldoc`; throws XmlError for malformed or mismatching XML.
  template <XmlRecord T>
  static T DeserializeXML(std::string_view xmldoc) {
    const XmlElement e = XmlText::Parse(xmldoc);
    const auto root = std::string(T::XmlFields().root);
    if (e.name != root) throw XmlError("root element is <" + e.name + ">, expected <" + root + ">");
    return XmlConvert<T>::Read(e, root);
  }
};

}  // namespace VantorFramework
