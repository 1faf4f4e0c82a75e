// The client's contact selector (made by its id with CreatePlatformObject). Showing it is journaled
// as "selector.show <kind> <request>"; the host answers it with kw::AnswerSelectContact (any data)
// or kw::ChooseContacts (kw/rbutil/ContactSelector.h).
#pragma once

#include "kw/com/Unknown.h"
#include "kw/plinth/KwData.h"
#include "kw/rbutil/SelectContactSink.h"

struct ISelectContact : IUnknown {
  KW_INTERFACE(IUnknown, "{DD3AF02D-07FE-4549-9A0F-C8B2BF682B73}");
  virtual HRESULT SetSink(ISCSink* sink) = 0;                                  // stand-in slot 3
  virtual HRESULT Show(IUnknown* parent, DWORD kind, IKwData* request) = 0;    // stand-in slot 4
};

namespace kw {
// Hands data to the sink of the selector shown last (its OnSetData answer), E_FAIL when none.
HRESULT AnswerSelectContact(IKwData* data);
}  // namespace kw
