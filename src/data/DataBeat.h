#pragma once
// One beat of the catalogue: a character with its sound loop, offered in one mode's palette.
#include <string>

#include "data/CSVSerializer.h"
#include "data/ModePlay.h"
#include "platform/resources.h"

/// A row of "dataBeats".
struct DataBeat {
  std::string id;                 ///< unique beat identifier, the catalogue's key
  std::string prefabPath;         ///< resource path of the beat's character template
  std::string iconOnPath;         ///< palette icon: a sprite path, or "sheet,spriteName"
  platform::PrefabPtr guyPrefab;  ///< the loaded template; filled from prefabPath, never from the table
  float timeDelayPlay = 0;
  bool isLockByAds = false;             ///< locked until the player watches a rewarded video
  ModePlay modeType = ModePlay::Mode1;  ///< the mode whose palette offers this beat

  /// The fields in declaration order, for the table reader.
  static const CsvFieldTable<DataBeat>& CsvFields();
};
