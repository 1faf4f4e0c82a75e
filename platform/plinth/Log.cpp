#include "kw/plinth/Log.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "BoundedStore.h"
#include "kw/plinth/Platform.h"
#include "kw/plinth/TextConvert.h"

namespace kw {
namespace {

detail::BoundedStore<LogEntry>& S() {
  static detail::BoundedStore<LogEntry> store(LogStore::kDefaultCapacity);
  return store;
}

// TESSEL_LOG=stderr, read at the first entry after a reset rather than for every entry.
std::atomic<int>& PrintMode() {
  static std::atomic<int> mode{-1};
  return mode;
}

const bool registered = (RegisterResetHook([] {
                           S().Reset();
                           PrintMode() = -1;
                         }),
                         true);

bool Matches(const LogEntry& e, int level, std::u16string_view tag, std::u16string_view substring) {
  return (level < 0 || e.level == level) && (tag.empty() || e.tag.View() == tag) &&
         e.text.View().find(substring) != std::u16string_view::npos;
}

// One line per entry: line breaks inside the text are shown as \r and \n.
std::string OneLine(std::u16string_view text) {
  std::string out;
  for (const char c : Util::Convert::WSToUtf8(text)) {
    if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else out += c;
  }
  return out;
}

void PrintToStderr(const LogEntry& e) {
  int mode = PrintMode().load(std::memory_order_relaxed);
  if (mode < 0) {
    const char* env = std::getenv("TESSEL_LOG");
    mode = env && std::strcmp(env, "stderr") == 0 ? 1 : 0;
    PrintMode().store(mode, std::memory_order_relaxed);
  }
  if (mode != 1) return;
  std::fprintf(stderr, "[log] %lld %s %d %s: %s\n", static_cast<long long>(e.time64), OneLine(e.tag.View()).c_str(),
               e.level, OneLine(e.function.View()).c_str(), OneLine(e.text.View()).c_str());
}

}  // namespace

std::vector<LogEntry> LogStore::Entries() const { return S().Entries(); }
size_t LogStore::Size() const { return S().Size(); }
void LogStore::Clear() { S().Clear(); }
void LogStore::SetCapacity(size_t capacity) { S().SetCapacity(capacity); }
size_t LogStore::Capacity() const { return S().Capacity(); }

std::optional<LogEntry> LogStore::Find(int level, std::u16string_view tag, std::u16string_view substring) const {
  return S().FindFirst([&](const LogEntry& e) { return Matches(e, level, tag, substring); });
}

std::vector<LogEntry> LogStore::FindAll(int level, std::u16string_view tag, std::u16string_view substring) const {
  return S().FindAll([&](const LogEntry& e) { return Matches(e, level, tag, substring); });
}

std::vector<LogEntry> LogStore::EntriesSince(size_t from, size_t* dropped, size_t* next) const {
  return S().Since(from, dropped, next);
}

void LogStore::Append(LogEntry entry) {
  PrintToStderr(entry);
  S().Append(std::move(entry));
}

LogStore& Logs() {
  static LogStore store;
  return store;
}

}  // namespace kw

void KwLog_DoKwLogVW(const tagLogObj* record, LPCWSTR tag, LPCWSTR format, kw::FmtArgs args) {
  if (!record || !format) return;
  kw::LogEntry e;
  e.level = record->level;
  e.line = record->line;
  e.file = CKwStringW(record->file);
  e.function = CKwStringW(record->function);
  e.tag = CKwStringW(tag);
  std::u16string text;
  kw::FormatInto(text, format, args);
  e.text = CKwStringW(std::move(text));
  e.threadId = record->threadId;
  e.tick = record->tickCount;
  e.time64 = record->time64;
  e.perfCounter = record->perfCounter;
  kw::Logs().Append(std::move(e));
}
