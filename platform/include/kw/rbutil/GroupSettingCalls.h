// The IM library calls the group setting menu uses: a page opened in its own browser window, and
// the own account's contact flags (the sign properties are in kw/rbutil/SignFmt.h).
//
// Journal: "url.openwnd <url> level N size WxH title \"...\" icon \"...\"" (secrets masked).
#pragma once

#include "kw/com/HResult.h"
#include "kw/com/Types.h"
#include "kw/com/Unknown.h"

namespace Util::URL {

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
