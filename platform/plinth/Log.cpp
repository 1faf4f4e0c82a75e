#include "kw/plinth/Log.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "BoundedStore.h"
#include "kw/plinth/Platform.h"
#include "kw/plinth/TextConvert.h"

namespace kw {
namespace {

// A stored line. Its file, function and tag are the few fixed texts of the code that logs: each is
// kept once (Kept below) and a line points at it, so writing a line copies only its text. Past a
// bound on kept texts a line holds its own copies.
struct Slot {
  int level = 0;
  int line = 0;
  const CKwStringW* file = nullptr;
  const CKwStringW* function = nullptr;
  const CKwStringW* tag = nullptr;
  std::unique_ptr<std::array<CKwStringW, 3>> own;  // file, function, tag when not kept
  CKwStringW text;
  DWORD threadId = 0;
  DWORD tick = 0;
  INT64 time64 = 0;
  INT64 perfCounter = 0;
};

detail::BoundedStore<Slot>& S() {
  static detail::BoundedStore<Slot> store(LogStore::kDefaultCapacity);
  return store;
}

// The kept texts, used under the store's mutex. Never emptied: stored lines point into it, and the
// bound keeps it small. A few recent text addresses are remembered, so that a line written again
// from the same place finds its texts without hashing them.
class KeptTexts {
 public:
  static constexpr size_t kMaxTexts = 4096;

  const CKwStringW* Find(const char16_t* text) {
    Recent& recent = recent_[(reinterpret_cast<uintptr_t>(text) * 0x9E3779B97F4A7C15u) >> 58];
    if (text && recent.address == text && recent.kept && Same(recent.kept->View(), text)) return recent.kept;
    const CKwStringW* kept = FindView(CKwStringW::ViewOf(text));
    if (kept) recent = {text, kept};
    return kept;
  }
  const CKwStringW* FindView(std::u16string_view view) {
    if (auto it = texts_.find(view); it != texts_.end()) return it->second.get();
    if (texts_.size() >= kMaxTexts) return nullptr;
    auto text = std::make_unique<CKwStringW>(view);
    const CKwStringW* kept = text.get();
    texts_.emplace(kept->View(), std::move(text));
    return kept;
  }

 private:
  // Whether the terminated text is kept (which holds no terminator), in one pass.
  static bool Same(std::u16string_view kept, const char16_t* text) {
    for (const char16_t c : kept)
      if (*text++ != c) return false;
    return *text == 0;
  }
  struct Recent {
    const char16_t* address = nullptr;
    const CKwStringW* kept = nullptr;
  };
  std::array<Recent, 64> recent_{};
  std::unordered_map<std::u16string_view, std::unique_ptr<CKwStringW>> texts_;
};

KeptTexts& Kept() {
  static KeptTexts* kept = new KeptTexts;  // never destroyed: lines may be read at exit
  return *kept;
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

std::u16string_view FileOf(const Slot& s) { return s.file ? s.file->View() : std::u16string_view(); }
std::u16string_view FunctionOf(const Slot& s) { return s.function ? s.function->View() : std::u16string_view(); }
std::u16string_view TagOf(const Slot& s) { return s.tag ? s.tag->View() : std::u16string_view(); }

LogEntry ToEntry(const Slot& s) {
  LogEntry e;
  e.level = s.level;
  e.line = s.line;
  e.file = CKwStringW(FileOf(s));
  e.function = CKwStringW(FunctionOf(s));
  e.tag = CKwStringW(TagOf(s));
  e.text = s.text;
  e.threadId = s.threadId;
  e.tick = s.tick;
  e.time64 = s.time64;
  e.perfCounter = s.perfCounter;
  return e;
}

bool Matches(const Slot& e, int level, std::u16string_view tag, std::u16string_view substring) {
  return (level < 0 || e.level == level) && (tag.empty() || TagOf(e) == tag) &&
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

void PrintToStderr(const Slot& e) {
  int mode = PrintMode().load(std::memory_order_relaxed);
  if (mode < 0) {
    const char* env = std::getenv("TESSEL_LOG");
    mode = env && std::strcmp(env, "stderr") == 0 ? 1 : 0;
    PrintMode().store(mode, std::memory_order_relaxed);
  }
  if (mode != 1) return;
  std::fprintf(stderr, "[log] %lld %s %d %s: %s\n", static_cast<long long>(e.time64), OneLine(TagOf(e)).c_str(),
               e.level, OneLine(FunctionOf(e)).c_str(), OneLine(e.text.View()).c_str());
}

// Points the slot at the kept file, function and tag (own copies when one cannot be kept), prints
// and stores it, under one lock.
template <class Find>
void Store(Slot slot, std::u16string_view file, std::u16string_view function, std::u16string_view tag, Find find) {
  auto& store = S();
  std::lock_guard lock(store.Mutex());
  slot.file = find(0);
  slot.function = find(1);
  slot.tag = find(2);
  if (!slot.file || !slot.function || !slot.tag) {
    slot.own = std::make_unique<std::array<CKwStringW, 3>>(
        std::array<CKwStringW, 3>{CKwStringW(file), CKwStringW(function), CKwStringW(tag)});
    slot.file = &(*slot.own)[0];
    slot.function = &(*slot.own)[1];
    slot.tag = &(*slot.own)[2];
  }
  PrintToStderr(slot);
  store.AppendLocked(std::move(slot));
}

}  // namespace

std::vector<LogEntry> LogStore::Entries() const { return S().EntriesAs<LogEntry>(ToEntry); }
size_t LogStore::Size() const { return S().Size(); }
void LogStore::Clear() { S().Clear(); }
void LogStore::SetCapacity(size_t capacity) { S().SetCapacity(capacity); }
size_t LogStore::Capacity() const { return S().Capacity(); }

std::optional<LogEntry> LogStore::Find(int level, std::u16string_view tag, std::u16string_view substring) const {
  return S().FindFirst([&](const Slot& e) { return Matches(e, level, tag, substring); }, ToEntry);
}

std::vector<LogEntry> LogStore::FindAll(int level, std::u16string_view tag, std::u16string_view substring) const {
  return S().FindAllAs<LogEntry>([&](const Slot& e) { return Matches(e, level, tag, substring); }, ToEntry);
}

std::vector<LogEntry> LogStore::EntriesSince(size_t from, size_t* dropped, size_t* next) const {
  return S().SinceAs<LogEntry>(from, dropped, next, ToEntry);
}

void LogStore::Append(LogEntry entry) {
  Slot s;
  s.level = entry.level;
  s.line = entry.line;
  s.text = std::move(entry.text);
  s.threadId = entry.threadId;
  s.tick = entry.tick;
  s.time64 = entry.time64;
  s.perfCounter = entry.perfCounter;
  const std::u16string_view texts[3] = {entry.file.View(), entry.function.View(), entry.tag.View()};
  Store(std::move(s), texts[0], texts[1], texts[2], [&](int i) { return Kept().FindView(texts[i]); });
}

LogStore& Logs() {
  static LogStore store;
  return store;
}

}  // namespace kw

void KwLog_DoKwLogVW(const tagLogObj* record, LPCWSTR tag, LPCWSTR format, kw::FmtArgs args) {
  if (!record || !format) return;
  kw::Slot s;
  s.level = record->level;
  s.line = record->line;
  std::u16string text;
  // A text handed over whole ("%s" and one wide text, as the module's helpers pass every line) is
  // its own result.
  const std::u16string_view pattern(format);
  if (pattern == u"%s" && args.size() == 1 && args[0].kind == kw::FmtArg::Kind::WStr && !args[0].isNull)
    text.assign(args[0].w, args[0].len);
  else
    kw::FormatInto(text, pattern, args);
  s.text = CKwStringW(std::move(text));
  s.threadId = record->threadId;
  s.tick = record->tickCount;
  s.time64 = record->time64;
  s.perfCounter = record->perfCounter;
  const LPCWSTR texts[3] = {record->file, record->function, tag};
  kw::Store(std::move(s), CKwStringW::ViewOf(texts[0]), CKwStringW::ViewOf(texts[1]), CKwStringW::ViewOf(texts[2]),
            [&](int i) { return kw::Kept().Find(texts[i]); });
}
