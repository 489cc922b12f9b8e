// Field tables of the records read from authored tables. Keep each in declaration order.
#include "data/ContentNotification.h"
#include "data/DataBeat.h"
#include "data/DataMode.h"

// The function-local static is built on the first call and shared by later ones, whatever order
// other files' statics are initialised in. RecordLine writes these strings as JSON keys in this
// order, so renaming a member without its string leaves the output unchanged.
const CsvFieldTable<DataBeat>& DataBeat::CsvFields() {
  static const CsvFieldTable<DataBeat> fields{
      CsvMember("id", &DataBeat::id),
      CsvMember("prefabPath", &DataBeat::prefabPath),
      CsvMember("iconOnPath", &DataBeat::iconOnPath),
      CsvMember("guyPrefab", &DataBeat::guyPrefab),
      CsvMember("timeDelayPlay", &DataBeat::timeDelayPlay),
      CsvMember("isLockByAds", &DataBeat::isLockByAds),
      CsvMember("modeType", &DataBeat::modeType),
  };
  return fields;
}

// A repeated mode cannot be noticed field by field; GameDataMgr::Init and CheckTables catch it
// once they hold the records together.
const CsvFieldTable<DataMode>& DataMode::CsvFields() {
  static const CsvFieldTable<DataMode> fields{
      CsvMember("mode", &DataMode::mode),
      CsvMember("timeLoop", &DataMode::timeLoop),
  };
  return fields;
}

// The spelling of "chanelName" and "chanelDescription" is part of the data, as column header and
// JSON key, so changing it here alone would part the code from the authored tables.
const CsvFieldTable<ContentNotification>& ContentNotification::CsvFields() {
  using N = ContentNotification;
  static const CsvFieldTable<N> fields{
      CsvMember("type", &N::type),
      CsvMember("idChannel", &N::idChannel),
      CsvMember("id", &N::id),
      CsvMember("chanelName", &N::chanelName),
      CsvMember("chanelDescription", &N::chanelDescription),
      CsvMember("title", &N::title),
      CsvMember("subtitle", &N::subtitle),
      CsvMember("content", &N::content),
      CsvMember("isRepeat", &N::isRepeat),
      CsvMember("timeHours", &N::timeHours),
      CsvMember("timeMinutes", &N::timeMinutes),
      CsvMember("timeSeconds", &N::timeSeconds),
      CsvMember("intervalTime", &N::intervalTime),
      CsvMember("smallIcon", &N::smallIcon),
      CsvMember("largeIcon", &N::largeIcon),
  };
  return fields;
}
