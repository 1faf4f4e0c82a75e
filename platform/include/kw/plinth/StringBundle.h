// The string bundle: user texts and URL templates by key "<section>:<id>", for example
// "platform:IDS_GROUPMSG_JUMP_URL". Keys match exactly.
//
// Texts come from resources/strings/<section>.txt, read on first use: UTF-8, one text per line as
// "<id><TAB><text>", where "\n", "\r", "\t" and "\\" in the text stand for a line feed, a carriage
// return, a tab and a backslash (any other backslash is kept as written). Empty lines and lines that
// begin with "#" are skipped; a later line with the same id wins.
#pragma once

#include <string>
#include <string_view>

#include "kw/com/Types.h"

namespace KwStringBundle {

// The text of key; the empty text (never null) when the bundle has none. The text belongs to the
// bundle and stays valid for the life of the process.
LPCWSTR LoadStringW(LPCWSTR key);

}  // namespace KwStringBundle

namespace kw {

// Tests and the host world: sets or replaces one text ("platform:IDS_X"), until ResetPlatform().
void SetBundleString(std::u16string_view key, std::u16string_view text);
// Drops one text, so that it reads as missing until ResetPlatform().
void RemoveBundleString(std::u16string_view key);
// Reads one more bundle file (the format above) into section; false when it cannot be read.
bool LoadBundleFile(const std::string& nativePath, std::u16string_view section);

}  // namespace kw
