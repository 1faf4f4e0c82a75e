// The IM library calls the group setting menu uses: sign properties of web page addresses, a page
// opened in its own browser window, and the own account's contact flags.
//
// Journal: "url.openwnd <url> level N size WxH title \"...\" icon \"...\"" (secrets masked).
#pragma once

#include "kw/com/HResult.h"
#include "kw/com/Types.h"
#include "kw/com/Unknown.h"
#include "kw/plinth/FmtString.h"

namespace Util::URL {

// Adds the sign properties "UIN" (the own uin) and "KEY" (the value-added sign) to fmt.
void GetSignFmt(CFmtString& fmt);

// Opens url in a browser window of its own (width by height, with title and icon); recorded in
// kw::OpenedUrls() with the target text. E_INVALIDARG for a null or empty url.
HRESULT OpenUrlWithWnd(LPCWSTR url, DWORD modifyLevel, LPCWSTR target, int width, int height, LPCWSTR title,
                       IUnknown** window, DWORD flags, LPCWSTR iconPath, DWORD style, IUnknown* browserHost);

}  // namespace Util::URL

namespace Util::Contact {

// TRUE when the account's flag (a bit number) is set; flags are set with kw::SetContactFlags.
BOOL IsFlagValid(DWORD uin, DWORD flag);

}  // namespace Util::Contact

namespace kw {

// The contact flag bits of a uin (until reset).
void SetContactFlags(DWORD uin, DWORD bits);

}  // namespace kw
