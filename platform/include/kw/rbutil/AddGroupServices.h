// The services the add-group window sends its requests through besides the group list service:
// the validation key of a group that wants a validated request, and the contact information window.
// The stand-in's side (waiting requests and their answers): kw/rbutil/JoinRequests.h.
#pragma once

#include "kw/com/Types.h"
#include "kw/com/Unknown.h"
#include "kw/plinth/Callback.h"
#include "kw/plinth/KwData.h"

struct IValidateCodeUiService : IUnknown {
  KW_INTERFACE(IUnknown, "{E5516A11-57EA-4C79-B9D7-39F7DD4F206A}");
  // Ties the validation input of a group (its number as shown) to a window.
  virtual HRESULT BindWindow(DWORD localId, DWORD kind, HWND window) = 0;  // stand-in slot 3
};

struct IValidateInfoService : IUnknown {
  KW_INTERFACE(IUnknown, "{1CD83340-009D-4148-911A-9C10D9098949}");
  // Asks for the validation key; the answer's record holds it as "bufDigitalKey". E_POINTER
  // without a callback; a refusal scripted with kw::RefuseValidateInfo answers that code at once.
  virtual HRESULT RequestValidateInfo(DWORD localId, DWORD kind, IKwCallback* callback) = 0;  // stand-in slot 3
};

struct IContactInfoService : IUnknown {
  KW_INTERFACE(IUnknown, "{00009B13-5B54-4CD8-95F6-C64E4CFCE764}");
  virtual HRESULT ShowContactInfo(DWORD uin, DWORD a, DWORD b, DWORD c) = 0;  // stand-in slot 3
};
