#pragma once
// The text and schedule of one daily reminder.
#include <string>

#include "data/CSVSerializer.h"
#include "data/NotificationType.h"

/// A row of "dataNotification"; its field names are also the table's column headers.
struct ContentNotification {
  NotificationType type = NotificationType::NotiDaily1;  ///< the row's key, unique in the table
  std::string idChannel;                                 ///< channel the notification is posted on
  int id = 0;                                            ///< the notification's id at the notification service
  std::string chanelName;                                ///< channel name shown in the device's settings
  std::string chanelDescription;                         ///< channel description shown there
  std::string title;
  std::string subtitle;
  std::string content;
  bool isRepeat = false;
  int timeHours = 0;  ///< hour of day of the first firing, local time
  int timeMinutes = 0;
  int timeSeconds = 0;
  float intervalTime = 0;  ///< repeat interval in hours
  std::string smallIcon;   ///< icon name registered with the service; empty for its default
  std::string largeIcon;   ///< empty for none

  /// The fields in declaration order, for the table reader.
  static const CsvFieldTable<ContentNotification>& CsvFields();
};
