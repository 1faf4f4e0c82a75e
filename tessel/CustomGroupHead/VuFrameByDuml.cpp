/*
 * Builds a markup tree and hands out its root as a frame. CreateVuFrameByDumlEx only finds a core
 * and its markup argument, then leaves the creation and the checks to CreateVuFrameObject.
 */
#include "CustomGroupHead/VuFrameByDuml.h"

#include "Frame/PlatformCore.h"
#include "Frame/VuElementHelpers.h"
#include "kw/com/ComPtr.h"
#include "kw/plinth/KwString.h"

HRESULT CreateVuFrameByDumlEx(LPCWSTR path, IVuFrame** out, IVuElement* parent, IKwCore* core) {
  kw::ComPtr<IKwCore> held(core);
  if (!held) Util::Core::GetPlatformCore(held.put());
  if (!held) {
    if (out) *out = nullptr;
    return E_FAIL;
  }
  CKwBSTR markupArg;
  held->GetMarkupParam(markupArg.put());
  return CreateVuFrameObject(path, out, parent, markupArg);
}

HRESULT CreateVuFrameObject(LPCWSTR path, IVuFrame** out, IVuElement* parent, BSTR markupArg) {
  if (!out) return E_POINTER;
  *out = nullptr;
  kw::ComPtr<IVuElement> element;
  // The null test covers a call that reports success without giving an element; *out is already
  // null for both failures.
  if (FAILED(CreateVuElementByDuml(path, element.put(), parent, markupArg, 0)) || !element) return E_FAIL;
  kw::ComPtr<IVuFrame> frame;
  if (FAILED(element->QueryInterface(IVuFrame::iid, frame.put_void())) || !frame) {
    // A root that is no frame is nobody's: close it so its tree does not outlive the call.
    if (!parent) element->Close();
    return E_FAIL;
  }
  *out = frame.Detach();
  return S_OK;
}
