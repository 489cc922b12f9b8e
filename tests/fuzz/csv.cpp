// Authored tables: the records the game reads, in both table forms. Only CsvError may come out.
#include "data/CSVSerializer.h"
#include "data/ContentNotification.h"
#include "data/DataBeat.h"
#include "data/DataMode.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  lc_fuzz::QuietLog();
  // The first byte picks the reader and the rest is the text, so an empty input has neither.
  if (size == 0) return 0;
  const auto text = lc_fuzz::Text(data + 1, size - 1);
  try {
    switch (data[0] % 5) {
      case 0: (void)CSVSerializer::Deserialize<DataBeat>(text, "beats"); break;
      case 1: (void)CSVSerializer::Deserialize<DataMode>(text, "modes"); break;
      case 2: (void)CSVSerializer::Deserialize<ContentNotification>(text, "notifications"); break;
      case 3: (void)CSVSerializer::DeserializeIdValue<DataMode>(text, 0, 1, "mode"); break;
      default: {
        // Bit 7 picks the separator and the low two bit pairs pick columns 0 to 3, which short
        // rows may not have. Byte 0x86 (134, remainder 4) gives ';' with columns 2 and 1.
        const auto rows = CSVSerializer::ParseCSV(text, data[0] & 0x80 ? ';' : ',');
        (void)CSVSerializer::DeserializeIdValue<DataBeat>(rows, data[0] & 3, (data[0] >> 2) & 3, "beat");
      }
    }
  } catch (const CsvError&) {
  }
  return 0;
}
