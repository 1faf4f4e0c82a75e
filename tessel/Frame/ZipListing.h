// The module's own check of a zip archive's listing, made before any entry is unpacked, so a
// package from outside is safe whatever the platform's unzip checks itself.
#pragma once

#include <cstdint>

#include "kw/com/Types.h"

// Every entry of the archive at the plain file path stays inside the folder it is unpacked into:
// no absolute name, no drive letter or other ":", no ".." component, no control character, no
// link or other non-regular entry; and the entries' sizes add up to at most maxTotalBytes. False
// as well for an archive that cannot be read.
bool IsZipListingSafe(LPCWSTR plainZipPath, uint64_t maxTotalBytes);
