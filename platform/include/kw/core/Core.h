// The platform core: the one object through which a component reaches the host (objects created
// by id, services, extension points, sink registration, fired events, the default markup argument).
//
// Slot numbers in the comments are the ones callers refer to; slots nobody uses are not declared.
// Ids marked "stand-in id" are this platform's own.
#pragma once

#include "kw/com/Bstr.h"
#include "kw/com/Unknown.h"
#include "kw/plinth/KwData.h"

// One entry of an extension list: it hands out the registered extension's interface.
struct IKwExtension : IUnknown {
  KW_INTERFACE(IUnknown, "{E65CE72A-4611-4AD3-ABF0-23CB3D38DC8E}");
  virtual HRESULT QueryExtension(REFIID riid, void** ppv) = 0;  // slot 10: the extension's interface of the point's type
  // The extension's id: the key it was registered under (GUID_NULL for none and for the
  // manifest's extensions).
  virtual HRESULT GetExtensionId(GUID* id) = 0;  // stand-in
};

// A snapshot of an extension point's extensions, in list order.
struct IKwExtensionList : IUnknown {
  KW_INTERFACE(IUnknown, "{AE915C6F-67A9-4090-A298-6A6F5CF85C5B}");  // stand-in id
  virtual HRESULT GetItem(long index, REFIID riid, void** item) = 0;  // slot 16: riid is IKwExtension
  virtual HRESULT GetCount(long* count) = 0;                          // slot 24
};

struct IKwExtPoint : IUnknown {
  KW_INTERFACE(IUnknown, "{B516D13C-463B-475A-B471-40AEC7B51577}");  // stand-in id
  // filter: null for every extension, an IKwExtensionAgentMatch, or an IKwData record that the
  // point matches against each registration's filter record.
  virtual HRESULT GetExtensionList(IUnknown* filter, IKwExtensionList** list) = 0;  // slot 10
};

// A filter object for GetExtensionList: it decides, from the filter record an extension was
// registered with (null when none), whether that extension is let through.
struct IKwExtensionAgentMatch : IUnknown {
  KW_INTERFACE(IUnknown, "{0D5C69D7-60C7-4C8E-88A2-3D39D12AAB2E}");  // stand-in id
  virtual HRESULT Match(IKwData* registrationFilter, BOOL* matched) = 0;  // stand-in
};

struct IKwCore : IUnknown {
  KW_INTERFACE(IUnknown, "{71CA18A7-5D85-4BBE-9FCA-978A8EDE3FC9}");  // stand-in id
  virtual HRESULT CreateObject(REFCLSID id, REFIID riid, void** out) = 0;                   // slot 7
  virtual HRESULT QueryService(REFGUID service, void** out) = 0;                             // slot 8
  virtual HRESULT GetExtPoint(REFIID point, void** out) = 0;                                 // slot 10: an IKwExtPoint
  virtual HRESULT RegisterSink(REFIID point, REFGUID key, IKwData* filter, IUnknown* sink) = 0;  // slot 11
  virtual HRESULT UnregisterByKey(REFIID point, REFGUID key) = 0;                            // slot 12
  virtual HRESULT UnregisterSink(REFIID point, IUnknown* sink) = 0;                          // slot 13
  virtual HRESULT FireEvent(REFIID point, REFGUID key, BSTR name, IUnknown* data) = 0;       // slot 16
  virtual HRESULT GetMarkupParam(BSTR* out) = 0;                                             // slot 17
};

namespace Util::Core {

// The current platform core with a reference the caller releases; FALSE and a null *core when
// there is none (a test can switch it off, kw/core/HostCore.h).
BOOL GetPlatformCore(IKwCore** core);

}  // namespace Util::Core

namespace Util::Extension {

// A filter that lets through the extensions registered for the extension type `type`: those whose
// filter record holds, in its list "info", a record whose text "type" is that GUID (any letter
// case, with or without braces). An extension registered without a filter record, or whose
// record names other types only, is not let through. FALSE only for a null out or no memory.
BOOL CreateTypedExtensionAgentMatch(REFGUID type, IKwExtensionAgentMatch** out);

}  // namespace Util::Extension
