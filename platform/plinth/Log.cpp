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

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "BoundedStore.h"
#include "TextScan.h"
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
    const CKwStringW* kept = FindView(text::View(text));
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
  // Whether the terminated text is kept (which holds no terminator), in one pass. Eight units a
  // step while a step's 16 bytes of the text stay inside one page: such a load cannot fault, even
  // past the end of a shorter text, whose terminator then differs from the kept unit there. The
  // rest four units a step, each read only once the one before it matched.
#if defined(__SSE2__)
  __attribute__((no_sanitize_address))
#endif
  static bool Same(std::u16string_view kept, const char16_t* text) {
    const char16_t* k = kept.data();
    const size_t n = kept.size();
    size_t i = 0;
#if defined(__SSE2__)
    for (; i + 8 <= n && (reinterpret_cast<uintptr_t>(text + i) & 4095) <= 4096 - 16; i += 8) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(k + i));
      if (_mm_movemask_epi8(_mm_cmpeq_epi16(a, b)) != 0xFFFF) return false;
    }
#endif
    for (; i + 4 <= n; i += 4)
      if (text[i] != k[i] || text[i + 1] != k[i + 1] || text[i + 2] != k[i + 2] || text[i + 3] != k[i + 3])
        return false;
    for (; i < kept.size(); ++i)
      if (text[i] != k[i]) return false;
    return text[i] == 0;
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

// What one line brings besides its file, function and tag, which Store finds among the kept texts
// by find(i) (0 file, 1 function, 2 tag) or, when they cannot be kept, copies from texts(i).
struct Line {
  int level = 0;
  int line = 0;
  std::u16string_view text;
  DWORD threadId = 0;
  DWORD tick = 0;
  INT64 time64 = 0;
  INT64 perfCounter = 0;
};

// A stored text keeps its memory for the next line written into its slot, unless it is far larger
// than that line needs (a rare long line does not stay in the ring).
void SetText(CKwStringW& kept, std::u16string_view text) {
  std::u16string& s = kept.str();
  if (s.capacity() > 256 && s.capacity() > 4 * text.size()) std::u16string().swap(s);
  s.assign(text);
}

// Sets every field of the slot from the line.
template <class Find, class Texts>
void Fill(Slot* slot, const Line& line, Find find, Texts texts) {
  slot->level = line.level;
  slot->line = line.line;
  slot->file = find(0);
  slot->function = find(1);
  slot->tag = find(2);
  if (!slot->file || !slot->function || !slot->tag) {
    slot->own = std::make_unique<std::array<CKwStringW, 3>>(
        std::array<CKwStringW, 3>{CKwStringW(texts(0)), CKwStringW(texts(1)), CKwStringW(texts(2))});
    slot->file = &(*slot->own)[0];
    slot->function = &(*slot->own)[1];
    slot->tag = &(*slot->own)[2];
  } else {
    slot->own.reset();
  }
  SetText(slot->text, line.text);
  slot->threadId = line.threadId;
  slot->tick = line.tick;
  slot->time64 = line.time64;
  slot->perfCounter = line.perfCounter;
}

// Stores the line in the slot it goes to and prints it, under one lock.
template <class Find, class Texts>
void Store(const Line& line, Find find, Texts texts) {
  auto& store = S();
  std::lock_guard lock(store.Mutex());
  Slot* slot = store.NextSlotLocked();
  if (!slot) {
    // A store that keeps nothing still prints the line.
    Slot scratch;
    Fill(&scratch, line, find, texts);
    PrintToStderr(scratch);
    return;
  }
  Fill(slot, line, find, texts);
  PrintToStderr(*slot);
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
  Line line;
  line.level = entry.level;
  line.line = entry.line;
  line.text = entry.text.View();
  line.threadId = entry.threadId;
  line.tick = entry.tick;
  line.time64 = entry.time64;
  line.perfCounter = entry.perfCounter;
  const std::u16string_view texts[3] = {entry.file.View(), entry.function.View(), entry.tag.View()};
  Store(
      line, [&](int i) { return Kept().FindView(texts[i]); }, [&](int i) { return texts[i]; });
}

LogStore& Logs() {
  static LogStore store;
  return store;
}

}  // namespace kw

void KwLog_DoKwLogVW(const tagLogObj* record, LPCWSTR tag, LPCWSTR format, kw::FmtArgs args) {
  if (!record || !format) return;
  kw::Line line;
  line.level = record->level;
  line.line = record->line;
  std::u16string formatted;
  // A text handed over whole ("%s" and one wide text, as the module's helpers pass every line) is
  // its own result, stored without a copy on the way.
  if (format[0] == u'%' && format[1] == u's' && format[2] == 0 && args.size() == 1 &&
      args[0].kind == kw::FmtArg::Kind::WStr && !args[0].isNull) {
    line.text = std::u16string_view(args[0].w, args[0].len);
  } else {
    kw::FormatInto(formatted, CKwStringW::ViewOf(format), args);
    line.text = formatted;
  }
  line.threadId = record->threadId;
  line.tick = record->tickCount;
  line.time64 = record->time64;
  line.perfCounter = record->perfCounter;
  const LPCWSTR texts[3] = {record->file, record->function, tag};
  kw::Store(
      line, [&](int i) { return kw::Kept().Find(texts[i]); }, [&](int i) { return CKwStringW::ViewOf(texts[i]); });
}
