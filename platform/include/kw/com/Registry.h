// The stand-in registry: one hive, HKEY_CLASSES_ROOT. Keys are addressed by paths relative to the
// hive root with "\" between components; names compare case-insensitively (ASCII letters) and keep
// the case they were created with. A key holds an optional default value (value name "") and named
// string values. Missing keys or values answer HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND).
// ResetPlatform() empties the hive.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kw/com/HResult.h"

namespace kw::Registry {

// Creates the key and every missing parent. An empty path or an empty component: E_INVALIDARG.
HRESULT CreateKey(std::u16string_view path);
// Creates the key when missing and sets one value; name "" is the default value.
HRESULT SetValue(std::u16string_view path, std::u16string_view name, std::u16string_view data);
HRESULT QueryValue(std::u16string_view path, std::u16string_view name, std::u16string* data);
HRESULT DeleteValue(std::u16string_view path, std::u16string_view name);
// Deletes a key that has no subkeys; one that has them: HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED).
HRESULT DeleteKey(std::u16string_view path);
// Deletes a key with everything under it.
HRESULT DeleteTree(std::u16string_view path);

bool KeyExists(std::u16string_view path);
bool ValueExists(std::u16string_view path, std::u16string_view name);
// Direct subkey names, sorted case-insensitively. A missing key has none.
std::vector<std::u16string> EnumSubKeys(std::u16string_view path);
// Values as (name, data), the default value first (name ""), the others sorted by name.
std::vector<std::pair<std::u16string, std::u16string>> EnumValues(std::u16string_view path);

// Number of keys in the hive (a key counts once, whatever its depth).
size_t CountKeys();
// The whole hive, or the tree under path, as sorted text (UTF-8), for golden tests:
//   CLSID\{D4FB82AC-8B90-4BD7-99F9-DF0A422680DC}
//     @ = "CGroupSpaceI18NDictMgr Object"
//     AppID = "{88910FA3-5B9F-4271-93CA-2A8975720766}"
// One line per key (its full path), then one indented line per value; "@" is the default value;
// data is quoted with "\" and "\"" escaped. Keys in depth-first order, siblings sorted.
std::string Dump(std::u16string_view path = {});
void Clear();

}  // namespace kw::Registry
