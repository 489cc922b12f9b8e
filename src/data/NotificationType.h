#pragma once
// The daily reminders of the notification table, one per row.
#include <cstdint>

#include "data/EnumMembers.h"

/// Key of a row of "dataNotification".
enum class NotificationType : int32_t { NotiDaily1 = 0, NotiDaily2 = 1, NotiDaily3 = 2 };

/// Names of `NotificationType` as tables write them.
template <>
struct EnumMembers<NotificationType> {
  static constexpr std::array<EnumMember, 3> members{{{"NotiDaily1", 0}, {"NotiDaily2", 1}, {"NotiDaily3", 2}}};
};
