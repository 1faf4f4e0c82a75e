#include "Frame/VuElementHelpers.h"

#include "Frame/PerfScope.h"
#include "Frame/PlatformCore.h"
#include "kw/plinth/KwString.h"
#include "kw/vu/VuMarkup.h"

namespace {

// Fixed source position of the markup helper's perf records: the platform header's path text and
// line. Not __FILE__/__LINE__: readers of the records match on these.
constexpr LPCWSTR kPerfSource = u"Vu/Include/UtilVu";
constexpr int kPerfLineInitByDuml = 173;

// The argument as given, or the core's default text when it is empty (filled kept alive by the
// caller for the call).
BSTR FilledMarkupArg(BSTR markupArg, CKwBSTR& filled) {
  if (SysStringLen(markupArg) != 0) return markupArg;
  GetPlatformMarkupParam(filled.put());
  return filled.m_str;
}

// The markup argument of core, or of the platform core when core is null; empty when there is none.
CKwBSTR CoreMarkupArg(IKwCore* core) {
  kw::ComPtr<IKwCore> held(core);
  if (!held) Util::Core::GetPlatformCore(held.put());
  CKwBSTR text;
  if (held) held->GetMarkupParam(text.put());
  return text;
}

}  // namespace

HRESULT CreateVuElementByDuml(LPCWSTR path, IVuElement** out, IVuElement* parent, BSTR markupArg, int flags) {
  CKwBSTR filled;
  return Util::Vu::RawCreateVuElementByDuml(path, out, parent, FilledMarkupArg(markupArg, filled), flags);
}

HRESULT CreateVuElementObject(LPCWSTR path, IVuElement** out, IVuElement* parent, BSTR markupArg) {
  if (!out) return E_POINTER;
  *out = nullptr;
  kw::ComPtr<IVuElement> created;
  if (SUCCEEDED(CreateVuElementByDuml(path, created.put(), parent, markupArg, 0)) && created)
    created->QueryInterface(IVuElement::iid, reinterpret_cast<void**>(out));
  return *out ? S_OK : E_FAIL;
}

HRESULT CreateVuElementByDumlEx(LPCWSTR path, IVuElement** out, IVuElement* parent, IKwCore* core) {
  const CKwBSTR text = CoreMarkupArg(core);
  return CreateVuElementObject(path, out, parent, text);
}

namespace Util::Vu {

HRESULT InitVuElementByDumlEx(LPCWSTR path, IVuElement* element, IVuElement* parent, BSTR markupArg, int flags) {
  CPerfRecordScope scope(kPerfSource, kPerfLineInitByDuml, 1, u"Util::Vu::InitVuElementByDumlEx",
                         CKwStringW(u"*.InitVuElementByDumlEx") + WrapInAngleBrackets(path));
  CKwBSTR filled;
  return RawInitVuElementByDuml(path, element, parent, FilledMarkupArg(markupArg, filled), flags);
}

}  // namespace Util::Vu

HRESULT InitVuElementByDuml(LPCWSTR path, IVuElement* element, IVuElement* parent, IKwCore* core, int flags) {
  const CKwBSTR text = CoreMarkupArg(core);
  return Util::Vu::InitVuElementByDumlEx(path, element, parent, text, flags);
}

CKwStringW NameOf(IUnknown* element) {
  kw::ComPtr<IVuElementBase> base;
  if (!element || FAILED(element->QueryInterface(IVuElementBase::iid, base.put_void())) || !base) return {};
  CKwBSTR name;
  base->GetName(name.put());
  return CKwStringW(name.View());
}

CKwStringW TextOf(IVuEditCtrl* edit) {
  if (!edit) return {};
  CKwBSTR text;
  edit->GetText(text.put());
  return CKwStringW(text.View());
}
