// What the home-page package and manager share: their log lines (tag "GroupMiniport"; an error's
// text starts with "[EXCEPTION] ") and the client version they report to the server and the page.
#pragma once

#include "Frame/KwLog.h"
#include "kw/plinth/TimeLocale.h"

#define MINIPORT_LOG_INFO(function, ...) KW_LOG_FORMAT(function, LogLevel::Info, LogTag::GroupMiniport, __VA_ARGS__)
#define MINIPORT_LOG_ERROR(function, format, ...) \
  KW_LOG_FORMAT(function, LogLevel::Error, LogTag::GroupMiniport, u"[EXCEPTION] " format __VA_OPT__(, ) __VA_ARGS__)

// Major version × 100 + minor version, kept to 16 bits (2.5 gives 205).
inline DWORD MiniportalClientVersion() {
  return static_cast<WORD>(Version::GetMajorVer() * 100 + Version::GetMinorVer());
}
