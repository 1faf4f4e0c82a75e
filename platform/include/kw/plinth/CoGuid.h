// New GUIDs. Random by default; a test or scenario can make them a known sequence, so that file
// names made from new GUIDs are the same on every run. ResetPlatform() goes back to random.
#pragma once

#include <functional>

#include "kw/com/Guid.h"
#include "kw/com/HResult.h"
#include "kw/com/Types.h"

// S_OK with a new GUID; E_POINTER for a null out.
HRESULT CoCreateGuid(GUID* guid);

namespace kw {

// From now on GUID n (counting from 0) is {first+n-0000-4000-8000-000000000000 with n in the last
// group}: readable and distinct.
void SetGuidSequence(DWORD first);
// Any generator; null goes back to random.
void SetGuidGenerator(std::function<GUID()> generator);

}  // namespace kw
