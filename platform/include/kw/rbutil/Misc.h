// Message boxes of the client. Here a box is recorded, not shown: journal line
// "msgbox <caption>: <text>", and the details in kw::MessageBoxes().
#pragma once

#include <string>
#include <vector>

#include "kw/com/Unknown.h"

// A box that is still open (Util::Misc::MessageBoxW with a box out).
struct IRbMessageBoxEx : IUnknown {
  KW_INTERFACE(IUnknown, "{5C0E6B1F-2A47-4D8E-9F35-7B21C4A9E603}");  // stand-in id
  // Closes the box (code, when given, is its answer); S_FALSE when it was closed already.
  virtual HRESULT CloseFrame(DWORD* code) = 0;  // stand-in slot 3
};

namespace Util::Misc {

// Shows text with caption over owner (a window, a view or null) with the style flags (0x30: a
// warning with an OK button) and answers the button pressed: 1 (OK).
int MessageBoxW(IUnknown* owner, LPCWSTR text, LPCWSTR caption, UINT flags);

// A box that stays open while the caller goes on: -10 with the open box in *box (which closes it
// with CloseFrame), unless a scripted answer ends it at once (the answer, *box null). Journaled as
// "msgbox <caption>: <text> (style 0x40)", its close as "msgbox.close <caption>: <text>".
int MessageBoxW(IUnknown* owner, IRbMessageBoxEx** box, LPCWSTR text, LPCWSTR caption, UINT flags);

// The extended box: answers the button pressed, the next scripted answer or 1 (OK). Journaled as
// "msgbox <caption>: <text> (style 0x44)".
int MessageBoxExW(IUnknown* owner, LPCWSTR text, LPCWSTR caption, UINT flags, void* data, void* reserved);

}  // namespace Util::Misc

namespace kw {

struct MessageBoxRecord {
  std::u16string text;
  std::u16string caption;
  UINT flags = 0;
  // The answer the call gave (-10 for a box left open).
  int answer = 1;
  // "null", the owner element's kind and name ("Frame \"ChatFrame\"", "Element \"x\"") or "object".
  std::string owner;
};

// Every box shown since the last reset, in order.
std::vector<MessageBoxRecord> MessageBoxes();
// The boxes shown next answer these, in order (IDYES 6, IDNO 7, ...); emptied by a reset.
void ScriptMessageBoxAnswers(std::vector<int> answers);
// Boxes of the first MessageBoxW kind still open.
size_t OpenMessageBoxCount();

}  // namespace kw
