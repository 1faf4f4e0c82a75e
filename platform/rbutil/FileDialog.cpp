/*
 * Runs a file dialog without a window: DoModal takes the oldest queued answer, a path or a cancel,
 * and journals it with the flags and filter, and GetFileFullName then returns the path. The queue
 * is shared by all dialogs, so answers must be queued in the order the dialogs will run.
 */
#include "kw/rbutil/FileDialog.h"

#include <cstdio>
#include <deque>
#include <optional>

#include "kw/com/Bstr.h"
#include "kw/plinth/Journal.h"
#include "kw/plinth/Platform.h"
#include "kw/plinth/TextConvert.h"

namespace {

std::deque<std::optional<std::u16string>>& Answers() {
  static auto* answers = new std::deque<std::optional<std::u16string>>();
  return *answers;
}

const bool registered = (kw::RegisterResetHook([] { Answers().clear(); }), true);

// Escapes quotes and backslashes so the end of the filter stays clear in the journal: a"b becomes
// "a\"b". Working byte by byte is fine, as UTF-8 uses no ASCII bytes inside longer sequences.
std::string Quoted(const std::u16string& text) {
  std::string out = "\"";
  for (char c : Util::Convert::WSToUtf8(text)) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace

CKwFileDialog::CKwFileDialog(BOOL open, LPCWSTR, LPCWSTR, LPCWSTR, DWORD flags, LPCWSTR filter, HWND, DWORD, void*)
    : m_open(open), m_flags(flags), m_filter(filter ? filter : u"") {}

int CKwFileDialog::DoModal() {
  // Stays empty both for an empty queue and for a queued cancel, so a dialog nobody prepared
  // counts as cancelled.
  std::optional<std::u16string> answer;
  if (!Answers().empty()) {
    answer = Answers().front();
    Answers().pop_front();
  }
  char flags[16];
  std::snprintf(flags, sizeof flags, "0x%08X", static_cast<unsigned>(m_flags));
  std::string line = std::string(m_open ? "open" : "save") + " flags " + flags + " filter " + Quoted(m_filter) + " -> ";
  // Cleared first, so a cancelled second run does not return the path of the run before.
  m_chosen.clear();
  if (!answer) {
    kw::JournalAppend("filedialog", line + "cancel");
    return 2;
  }
  m_chosen = *answer;
  kw::JournalAppend("filedialog", line + Util::Convert::WSToUtf8(m_chosen));
  return 1;
}

CKwStringW CKwFileDialog::GetFileFullName() const { return CKwStringW(m_chosen.c_str()); }

namespace kw {

void QueueFileDialogAnswer(std::u16string plainPath) { Answers().push_back(std::move(plainPath)); }
void QueueFileDialogCancel() { Answers().push_back(std::nullopt); }

}  // namespace kw
