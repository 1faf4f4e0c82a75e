/*
 * Answers each callback of an embedded page with a fixed result, so no call depends on an earlier
 * one. CreateDefaultIEHostSink makes the object and passes its reference to the caller.
 */
#include "Frame/DefaultIEHostSink.h"

HRESULT CDefaultIEHostSink::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) {
  return E_NOTIMPL;
}
HRESULT CDefaultIEHostSink::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) { return E_NOTIMPL; }
HRESULT CDefaultIEHostSink::OnDocComplete() { return E_NOTIMPL; }
HRESULT CDefaultIEHostSink::ShowContextMenu(DWORD, POINT*, IUnknown*, IDispatch*) { return S_OK; }
HRESULT CDefaultIEHostSink::OnClickFocus() { return E_NOTIMPL; }
HRESULT CDefaultIEHostSink::OnShowMessage() { return E_FAIL; }
HRESULT CDefaultIEHostSink::OnRefresh() { return S_OK; }
// No replacement: the page keeps its own drop target.
HRESULT CDefaultIEHostSink::OnGetDropTarget(IUnknown*, IUnknown** out) {
  // A null out is tolerated and still answered with S_OK.
  if (out) *out = nullptr;
  return S_OK;
}
HRESULT CDefaultIEHostSink::OnScriptError() { return S_OK; }

BOOL CreateDefaultIEHostSink(IUnknown** out) {
  if (!out) return FALSE;
  *out = nullptr;
  // Detach below gives up this reference without releasing it, so the caller must release the
  // sink.
  auto sink = kw::MakeObject<CDefaultIEHostSink>();
  if (!sink) return FALSE;
  *out = static_cast<IIEHostSink*>(sink.Detach());
  return TRUE;
}
