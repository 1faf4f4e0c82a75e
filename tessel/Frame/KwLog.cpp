#include "Frame/KwLog.h"

#include <atomic>
#include <string>

#include "Frame/WideScan.h"
#include "kw/plinth/FmtArg.h"
#include "kw/plinth/SysTime.h"

namespace {

// The head of a long text and how much of it was left out, never half of a surrogate pair.
void CutLongLogText(std::u16string& text) {
  if (text.size() <= kMaxLogTextLength) return;
  size_t keep = kMaxLogTextLength;
  if (text[keep - 1] >= 0xD800 && text[keep - 1] <= 0xDBFF) --keep;
  const size_t cut = text.size() - keep;
  text.resize(keep);
  text += u" [... ";
  for (const char c : std::to_string(cut)) text += static_cast<char16_t>(c);
  text += u" characters cut]";
}

// The length up to the first NUL (the platform reads the text as a terminated one; the buffer's
// own terminator stands at its end).
size_t TerminatedLength(const std::u16string& text) { return WideScan::Length(text.c_str()); }

}  // namespace

namespace {

// Fills the record, lets `produce` write the text into a buffer the helper keeps, cuts a long one
// and hands it to the platform. produce answers whether the text can hold no NUL (a terminated
// text copied as it is), so that it is not scanned for one again.
template <class Produce>
void WriteLine(LPCWSTR file, int line, LPCWSTR function, int level, LPCWSTR tag, Produce produce) {
  tagLogObj record;
  record.level = level;
  record.line = line;
  record.threadId = kw::GetCurrentThreadId();
  record.tickCount = kw::GetTickCount();
  record.time64 = kw::GetTime64();
  // Only verbose levels pay for the counter read; the module's own lines (2 and 3) never do.
  record.perfCounter = level >= 4 ? kw::QueryPerfCounter() : 0;
  record.file = file;
  record.function = function;
  // A whole document in one argument would make one line of megabytes: the line is cut here,
  // whatever the store behind it keeps.
  // Formatted into one buffer the helper keeps, so that a line costs no allocation of its own here;
  // a line written while another is being written (another thread) uses a buffer of its own.
  static std::u16string kept;
  static std::atomic<bool> keptInUse{false};
  std::u16string own;
  const bool useKept = !keptInUse.exchange(true, std::memory_order_acquire);
  std::u16string& text = useKept ? kept : own;
  text.clear();
  const bool noNul = produce(text);
  CutLongLogText(text);
  const kw::FmtArg arg = kw::FmtArg::Wide(text.c_str(), noNul ? text.size() : TerminatedLength(text));
  KwLog_DoKwLogVW(&record, tag, u"%s", kw::FmtArgs(&arg, 1));
  if (useKept) {
    // A rare very long line does not keep its memory.
    if (text.capacity() > kMaxLogTextLength * 2) std::u16string().swap(text);
    keptInUse.store(false, std::memory_order_release);
  }
}

}  // namespace

void LogWriteV(LPCWSTR file, int line, LPCWSTR function, int level, LPCWSTR tag, LPCWSTR format, kw::FmtArgs args) {
  WriteLine(file, line, function, level, tag, [&](std::u16string& text) {
    kw::FormatInto(text, format ? std::u16string_view(format, WideScan::Length(format)) : std::u16string_view(), args);
    return false;
  });
}

void LogWriteText(LPCWSTR file, int line, LPCWSTR function, int level, LPCWSTR tag, LPCWSTR text) {
  if (!text) {
    // Written as "%s" writes a null text.
    const kw::FmtArg arg = kw::ToFmtArg(text);
    LogWriteV(file, line, function, level, tag, u"%s", kw::FmtArgs(&arg, 1));
    return;
  }
  // "%s" with one text is that text: copied without the formatter.
  WriteLine(file, line, function, level, tag, [&](std::u16string& out) {
    out.assign(text, WideScan::Length(text));
    return true;
  });
}
