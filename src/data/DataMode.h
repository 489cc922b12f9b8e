#pragma once
// One play mode's loop period.
#include "data/CSVSerializer.h"
#include "data/ModePlay.h"

/// A row of "dataMode".
struct DataMode {
  ModePlay mode = ModePlay::Mode1;
  float timeLoop = 0;  ///< the mode's loop period in seconds

  /// The fields in declaration order, for the table reader.
  static const CsvFieldTable<DataMode>& CsvFields();
};
