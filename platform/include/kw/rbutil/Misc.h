// Message boxes of the client. Here a box is recorded, not shown: journal line
// "msgbox <caption>: <text>", and the details in kw::MessageBoxes().
#pragma once

#include <string>
#include <vector>

#include "kw/com/Unknown.h"
#include "kw/plinth/KwString.h"

namespace Util::Misc {

// Shows text with caption over owner (a window, a view or null) with the style flags (0x30: a
// warning with an OK button) and answers the button pressed: 1 (OK).
int MessageBoxW(IUnknown* owner, LPCWSTR text, LPCWSTR caption, UINT flags);

// A box that asks (0x44: Yes and No): recorded like MessageBoxW; answers the next queued answer
// (kw::QueueMessageBoxAnswer), journaled as "msgbox.answer N", or 7 (No) when none is queued.
// The two extra arguments are not read.
int MessageBoxExW(IUnknown* owner, LPCWSTR text, LPCWSTR caption, UINT flags, void* extra1, void* extra2);

// The display text of a gender index: "Male" for 1, "Female" for 2, else empty.
CKwStringW ConvertGenderIndexToStr(BYTE index);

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

}  // namespace kw
