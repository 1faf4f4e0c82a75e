// The module's log helpers. Every line carries the call site's file and line, the function name
// ("Class::Method"), a level and a module tag; the text is formatted with Windows printf semantics
// by the platform's typed formatter, so arguments keep their types (a CKwStringW for %s, a DWORD
// for %lu) and nothing passes through C varargs.
#pragma once

#include "kw/plinth/Format.h"
#include "kw/plinth/KwString.h"
#include "kw/plinth/Log.h"

// Levels the module writes.
namespace LogLevel {
inline constexpr int Error = 2;
inline constexpr int Info = 3;
}  // namespace LogLevel

// Module tags: the second argument of the platform call.
namespace LogTag {
inline constexpr const char16_t* Tessel = u"Tessel";
inline constexpr const char16_t* GToolbar = u"GToolbar";
inline constexpr const char16_t* GroupSpace = u"GroupSpace";
inline constexpr const char16_t* GroupMiniport = u"GroupMiniport";
inline constexpr const char16_t* GroupDync = u"GroupDync";
inline constexpr const char16_t* GroupTips = u"GroupTips";
inline constexpr const char16_t* GroupConfig = u"GroupConfig";
inline constexpr const char16_t* CampusGroup = u"campusgroup";
inline constexpr const char16_t* GroupDataReport = u"groupdatareport";
inline constexpr const char16_t* Assert = u"Assert";
}  // namespace LogTag

// A text longer than this (UTF-16 units) keeps its first kMaxLogTextLength units, followed by
// " [... N characters cut]" with the number of units left out.
inline constexpr size_t kMaxLogTextLength = 8192;

// An error line's text starts with this, followed by the message.
inline constexpr const char16_t* kLogExceptionPrefix = u"[EXCEPTION] ";

// Fills the log record (thread id, tick count, UTC time and, only for level >= 4, the performance
// counter) and hands it with the format and arguments to the platform.
void LogWriteV(LPCWSTR file, int line, LPCWSTR function, int level, LPCWSTR tag, LPCWSTR format, kw::FmtArgs args);

// LogWriteV with the format "%s" and the text as its only argument.
void LogWriteText(LPCWSTR file, int line, LPCWSTR function, int level, LPCWSTR tag, LPCWSTR text);

template <class... A>
void LogWriteFormat(LPCWSTR file, int line, LPCWSTR function, int level, LPCWSTR tag, LPCWSTR format,
                    const A&... args) {
  const auto tagged = kw::TagArgs(args...);
  LogWriteV(file, line, function, level, tag, format, kw::FmtArgs(tagged.data(), tagged.size()));
}

// As LogWriteFormat, with `text` as the first argument (read by the format's first %s). The string
// is the helper's own copy and is destroyed when the helper returns, used or not.
template <class... A>
void LogWriteFormatStr(LPCWSTR file, int line, LPCWSTR function, int level, LPCWSTR tag, LPCWSTR format,
                       CKwStringW text, const A&... args) {
  const auto tagged = kw::TagArgs(text, args...);
  LogWriteV(file, line, function, level, tag, format, kw::FmtArgs(tagged.data(), tagged.size()));
}

// Call-site helpers: the source file as wide text and the current line.
#define KW_LOG_FILE u"" __FILE__
#define KW_LOG_TEXT(function, level, tag, text) LogWriteText(KW_LOG_FILE, __LINE__, function, level, tag, text)
#define KW_LOG_FORMAT(function, level, tag, ...) \
  LogWriteFormat(KW_LOG_FILE, __LINE__, function, level, tag, __VA_ARGS__)
#define KW_LOG_FORMAT_STR(function, level, tag, ...) \
  LogWriteFormatStr(KW_LOG_FILE, __LINE__, function, level, tag, __VA_ARGS__)
