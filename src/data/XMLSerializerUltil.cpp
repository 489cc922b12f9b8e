/*
 * Converts XmlElement trees to XML text and back through pugixml. On the way out, Write copies the
 * tree into a document with ToNode, saves it indented and then escapes carriage returns. On the
 * way in, Parse hands the root to FromNode, which rebuilds the tree and extends the element path
 * at each level so that errors can name their place. CheckCarriable runs earlier, while a record's
 * strings are copied into the tree; Write does not check them again.
 */
#include "data/XMLSerializerUltil.h"

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <pugixml.hpp>
#include <sstream>

namespace VantorFramework {

namespace {

std::string LineAndColumn(std::string_view text, ptrdiff_t offset) {
  int line = 1, column = 1;
  for (ptrdiff_t i = 0; i < offset && i < static_cast<ptrdiff_t>(text.size()); ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

void ToNode(const XmlElement& e, pugi::xml_node node) {
  if (!e.text.empty()) node.append_child(pugi::node_pcdata).set_value(e.text.c_str());
  for (const auto& child : e.children) ToNode(child, node.append_child(child.name.c_str()));
}

// Attributes are dropped without an error, and text split over plain and CDATA nodes is joined in
// document order.
XmlElement FromNode(pugi::xml_node node, const std::string& where) {
  XmlElement e{node.name(), {}, {}};
  bool hasText = false;
  for (pugi::xml_node child : node.children()) {
    switch (child.type()) {
      case pugi::node_element:
        e.children.push_back(FromNode(child, where + "/" + child.name()));
        break;
      case pugi::node_pcdata:
      case pugi::node_cdata:
        e.text += child.value();
        hasText = true;
        break;
      default:
        break;
    }
  }
  if (hasText && !e.children.empty()) {
    // Indentation between child elements is not text.
    if (e.text.find_first_not_of(" \t\r\n") != std::string::npos) throw XmlError(where + ": mixes text and elements");
    e.text.clear();
  }
  return e;
}

}  // namespace

namespace XmlText {

std::string Write(const XmlElement& root) {
  pugi::xml_document doc;
  auto decl = doc.append_child(pugi::node_declaration);
  decl.append_attribute("version") = "1.0";
  decl.append_attribute("encoding") = "utf-8";
  ToNode(root, doc.append_child(root.name.c_str()));
  std::ostringstream out;
  doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
  // A reader turns a raw carriage return into a line feed, as XML asks; a character reference
  // survives, so each one in a text goes out as "&#13;" (the layout itself uses only "\n").
  std::string xml = out.str();
  std::string escaped;
  escaped.reserve(xml.size());
  for (char c : xml) {
    if (c == '\r') escaped += "&#13;";
    else escaped += c;
  }
  return escaped;
}

XmlElement Parse(std::string_view text) {
  pugi::xml_document doc;
  // parse_ws_pcdata_single keeps whitespace that is an element's only content, so a string of two
  // spaces does not read back empty.
  const auto result = doc.load_buffer(text.data(), text.size(), pugi::parse_default | pugi::parse_ws_pcdata_single,
                                      pugi::encoding_utf8);
  if (!result) throw XmlError("malformed XML at " + LineAndColumn(text, result.offset) + ": " + result.description());
  pugi::xml_node root = doc.document_element();
  if (!root) throw XmlError("the XML has no root element");
  return FromNode(root, root.name());
}

void CheckCarriable(std::string_view text, const std::string& where) {
  // The bytes must be unsigned: where char is signed, UTF-8 bytes from 0x80 up would be negative
  // and fail the test against 0x20.
  for (unsigned char c : text)
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
      throw XmlError(where + ": holds control character " + std::to_string(c) + ", which XML cannot carry");
}

}  // namespace XmlText

std::string XmlConvert<std::string>::Read(const XmlElement& e, const std::string& where) {
  if (!e.children.empty()) throw XmlError(where + ": expected text, found <" + e.children.front().name + ">");
  return e.text;
}

// The match is exact, without trimming or case folding, so "True" or " 1" throws.
bool XmlConvert<bool>::Read(const XmlElement& e, const std::string& where) {
  const auto text = XmlConvert<std::string>::Read(e, where);
  if (text == "true" || text == "1") return true;
  if (text == "false" || text == "0") return false;
  throw XmlError(where + ": '" + text + "' is not true or false");
}

}  // namespace VantorFramework
