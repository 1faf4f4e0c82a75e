// The logged-in user's value-added sign and opening a page in the client's browser.
//
// The sign is a secret: the world registers it when it is installed, so every journal line masks
// it (log lines are masked by their writer). Opening a page is recorded, not shown: journal line
//   "url.open <url> level <modify level> target \"<target>\""
// (the sign and every "key=", "KEY=" and "clientkey=" query value masked), and the calls in
// kw::OpenedUrls().
#pragma once

#include <string>
#include <vector>

#include "kw/com/Types.h"
#include "kw/plinth/KwString.h"

namespace Util::Misc {

// The sign of the current login (the world account's sign key); empty when nobody is logged in.
CKwStringW Get32ByteValueAddedSign();

}  // namespace Util::Misc

namespace Util::URL {

// Opens url in the client's browser with the modify level (what the browser adds to the address)
// and a target window text. E_INVALIDARG for a null or empty url, which opens nothing.
HRESULT OpenUrlInIM(LPCWSTR url, DWORD modifyLevel, LPCWSTR target);

}  // namespace Util::URL

namespace kw {

struct OpenedUrl {
  std::u16string url;  // as given, secrets included: for assertions only, never printed
  DWORD modifyLevel = 0;
  std::u16string target;
};

// Every page opened since the last reset, in order.
std::vector<OpenedUrl> OpenedUrls();

}  // namespace kw
