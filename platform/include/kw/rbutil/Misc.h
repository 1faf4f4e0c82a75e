// Message boxes of the client. Here a box is recorded, not shown: journal line
// "msgbox <caption>: <text>", and the details in kw::MessageBoxes().
#pragma once

#include <string>
#include <vector>

#include "kw/com/Unknown.h"
#include "kw/plinth/KwString.h"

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

// A box that stays open while the caller goes on: recorded like MessageBoxW, -10 with the open box
// in *box (null box: an ordinary box, 1). Closing it is journaled as "msgbox.close <caption>: <text>".
int MessageBoxW(IUnknown* owner, IRbMessageBoxEx** box, LPCWSTR text, LPCWSTR caption, UINT flags);

// A box that asks (0x44: Yes and No): recorded like MessageBoxW; answers the next queued answer
// (kw::QueueMessageBoxAnswer), journaled as "msgbox.answer N", or 7 (No) when none is queued.
// The two extra arguments are not read.
int MessageBoxExW(IUnknown* owner, LPCWSTR text, LPCWSTR caption, UINT flags, void* extra1, void* extra2);

// The display text of a gender index: "Male" for 1, "Female" for 2, else empty.
CKwStringW ConvertGenderIndexToStr(BYTE index);

// The icon file of a tip kind: "sysres:Tips\Tip<kind>.png".
CKwStringW GetTipIconFile(DWORD kind);

}  // namespace Util::Misc

namespace kw {

struct MessageBoxRecord {
  std::u16string text;
  std::u16string caption;
  UINT flags = 0;
  // "null", the owner element's kind and name ("Frame \"ChatFrame\"", "Element \"x\"") or "object".
  std::string owner;
};

// The answers of the next MessageBoxW boxes, in order (1 OK, 2 Cancel); once used up a box answers
// 1 again. Emptied by a reset.
void ScriptMessageBoxAnswers(std::vector<int> answers);

// Every box shown since the last reset, in order.
std::vector<MessageBoxRecord> MessageBoxes();

// The answer of the next MessageBoxExW (6 Yes, 7 No, ...); answers are used in order.
void QueueMessageBoxAnswer(int answer);
// Boxes of the open kind (MessageBoxW with a box out) not closed yet.
size_t OpenMessageBoxCount();

}  // namespace kw
