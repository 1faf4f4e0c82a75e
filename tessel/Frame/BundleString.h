// User texts and URL templates of the module, looked up by identifier in the platform's string
// bundle under the module's resource namespace.
#pragma once

#include "kw/com/Types.h"
#include "kw/plinth/KwString.h"

// "platform": the bundle section of every text the module loads, and the first part of the markup,
// locale and resource path keys.
CKwStringW GetResourceNamespace();

// The text of "platform:" + id; the empty text (never null) when the bundle has none. The text
// belongs to the bundle.
LPCWSTR LoadBundleString(LPCWSTR id);
