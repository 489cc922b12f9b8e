// The XML deserializer on a record with every member kind it carries, nested and repeated.
// Only XmlError may come out; what it reads must write back and read again to the same text.
#include "data/ModePlay.h"
#include "data/XMLSerializerUltil.h"
#include "fuzz_support.h"

using namespace VantorFramework;

namespace {
struct Inner {
  int32_t id = 0;
  std::string name;
  std::vector<float> gains;
  static const XmlFieldTable<Inner>& XmlFields() {
    static const XmlFieldTable<Inner> t{"Inner",
                                        {XmlMember("id", &Inner::id), XmlMember("name", &Inner::name),
                                         XmlMember("gains", &Inner::gains)}};
    return t;
  }
};
struct Outer {
  bool on = false;
  int64_t big = 0;
  uint8_t small = 0;
  double ratio = 0;
  ModePlay mode{};
  std::vector<std::string> tags;
  Inner inner;
  std::vector<Inner> items;
  std::vector<std::vector<int16_t>> grid;
  static const XmlFieldTable<Outer>& XmlFields() {
    static const XmlFieldTable<Outer> t{
        "Outer",
        {XmlMember("on", &Outer::on), XmlMember("big", &Outer::big), XmlMember("small", &Outer::small),
         XmlMember("ratio", &Outer::ratio), XmlMember("mode", &Outer::mode), XmlMember("tags", &Outer::tags),
         XmlMember("inner", &Outer::inner), XmlMember("items", &Outer::items), XmlMember("grid", &Outer::grid)}};
    return t;
  }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  lc_fuzz::QuietLog();
  Outer record;
  try {
    record = XMLSerializerUltil::DeserializeXML<Outer>(lc_fuzz::Text(data, size));
  } catch (const XmlError&) {
    return 0;
  }
  std::string once;
  try {
    once = XMLSerializerUltil::SerializeXML(record);
  } catch (const XmlError&) {
    return 0;  // text read from XML may hold characters that XML 1.0 cannot write
  }
  const auto twice = XMLSerializerUltil::SerializeXML(XMLSerializerUltil::DeserializeXML<Outer>(once));
  if (once != twice) lc_fuzz::Broken("a record read from XML does not survive a write and a read");
  return 0;
}
