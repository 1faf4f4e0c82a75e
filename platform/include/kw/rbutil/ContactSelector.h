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

#include "kw/rbutil/SelectContact.h"

namespace kw {

// The user chooses uins in the selector shown last, which then closes; false when none is open.
bool ChooseContacts(const std::vector<DWORD>& uins);

}  // namespace kw
