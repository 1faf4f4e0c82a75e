// Building elements from markup and reaching the controls inside by name.
//
// A markup path is a path key and "file|element", normally PathKeyPlatformDuml() +
// "ChatFrame\GroupChatFrame.xml|imgGroupLevel" (the framework's markup, kw/vu/VuMarkup.h). An empty
// markup argument is replaced by the platform core's default text (GetPlatformMarkupParam). Nothing
// here logs; every failure goes back to the caller.
#pragma once

#include "kw/com/Bstr.h"
#include "kw/com/ComPtr.h"
#include "kw/core/Core.h"
#include "kw/plinth/KwString.h"
#include "kw/vu/VuElement.h"
#include "kw/vu/VuIE.h"
#include "kw/vu/VuKinds.h"
#include "kw/vu/VuLookupKinds.h"

// The framework's markup creation with the argument filled in; its result unchanged.
HRESULT CreateVuElementByDuml(LPCWSTR path, IVuElement** out, IVuElement* parent, BSTR markupArg, int flags);

// CreateVuElementByDuml with flags 0, the result handed out as IVuElement with one reference:
// S_OK when *out is set, else E_FAIL (the framework's own code is not passed on), E_POINTER for a
// null out. *out is null unless S_OK.
HRESULT CreateVuElementObject(LPCWSTR path, IVuElement** out, IVuElement* parent, BSTR markupArg);

// CreateVuElementObject with the markup argument of core (null: the platform core); the same
// results.
HRESULT CreateVuElementByDumlEx(LPCWSTR path, IVuElement** out, IVuElement* parent, IKwCore* core);

namespace Util::Vu {

// The framework's markup initialisation of an existing element, with the argument filled in,
// between the perf records "*.InitVuElementByDumlEx<PATH>.Begin" and ".End" (level 1); the
// framework's result unchanged.
HRESULT InitVuElementByDumlEx(LPCWSTR path, IVuElement* element, IVuElement* parent, BSTR markupArg, int flags);

}  // namespace Util::Vu

// Util::Vu::InitVuElementByDumlEx with the markup argument of core (null: the platform core).
HRESULT InitVuElementByDuml(LPCWSTR path, IVuElement* element, IVuElement* parent, IKwCore* core, int flags);

// An element's name; empty for null or for what is not an element.
CKwStringW NameOf(IUnknown* element);

// An edit control's text; empty for null.
CKwStringW TextOf(IVuEditCtrl* edit);

// The first descendant of parent named name, as interface I with one reference. FALSE when parent,
// name or out is null, there is no such child, or it does not answer I. *out is null unless TRUE,
// and no reference is left behind on failure. The instances in use: IVuHeadButton, IVuImage,
// IVuButton, IVuWebBrowser, IVuVisualElement, IVuLabel, IVuPanel, IVuKindD17D13BB, IVuEditCtrl,
// IVuListCtrl, IVuDockPanel.
template <class I>
BOOL GetElementByName(IVuElement* parent, BSTR name, I** out) {
  if (!out) return FALSE;
  *out = nullptr;
  if (!parent || !name) return FALSE;
  kw::ComPtr<IVuElement> child;
  if (FAILED(parent->FindChild(name, child.put())) || !child) return FALSE;
  kw::ComPtr<I> found;
  if (FAILED(child->QueryInterface(I::iid, found.put_void())) || !found) return FALSE;
  *out = found.Detach();
  return TRUE;
}
