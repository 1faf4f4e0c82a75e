// Window frames built from markup: the root of the settings, attend-content and head chooser
// windows. Nothing here logs.
#pragma once

#include "kw/com/Bstr.h"
#include "kw/core/Core.h"
#include "kw/vu/VuElement.h"
#include "kw/vu/VuKinds.h"

// CreateVuFrameObject with the markup argument of core (null: the platform core); E_FAIL without
// any core.
HRESULT CreateVuFrameByDumlEx(LPCWSTR path, IVuFrame** out, IVuElement* parent, IKwCore* core);
// The markup element at path as a frame with one reference: S_OK; E_FAIL, *out null, when the
// framework fails or the element is no frame; E_POINTER for a null out.
HRESULT CreateVuFrameObject(LPCWSTR path, IVuFrame** out, IVuElement* parent, BSTR markupArg);
