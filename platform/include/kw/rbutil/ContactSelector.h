// The host's contact selector: a window in which the user chooses contacts. A caller sets its sink
// and shows it with a request record (arUins, dwGroupUin, strTitle, nMaxMemberCount, nMemExist,
// strErrorTextWhenOutofSize, each optional) and a kind. Show journals "selector.show KIND
// {request}"; the answer comes when a test or scenario chooses (kw::ChooseContacts): the sink's
// OnSetData gets the uins as an array under the key "%lu" of the request's dwGroupUin (0 when
// absent). A selection past nMaxMemberCount - nMemExist (when nMaxMemberCount is set) keeps only
// the first that fit and journals "selector.limit <error text>".
#pragma once

#include <vector>

#include "kw/com/Unknown.h"
#include "kw/plinth/KwData.h"
#include "kw/rbutil/SelectContactSink.h"

struct ISelectContact : IUnknown {
  KW_INTERFACE(IUnknown, "{DD3AF02D-07FE-4549-9A0F-C8B2BF682B73}");
  virtual HRESULT SetSink(ISCSink* sink) = 0;
  virtual HRESULT Show(IUnknown* parent, DWORD kind, IKwData* request) = 0;
};

namespace kw {

// The user chooses uins in the selector shown last, which then closes; false when none is open.
bool ChooseContacts(const std::vector<DWORD>& uins);

}  // namespace kw
