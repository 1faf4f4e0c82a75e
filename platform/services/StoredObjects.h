// The records and lists the stores hand out: wrappers of the plain stored objects that write the
// whole stored record after every change made through them (or through what is read from them).
#pragma once

#include <memory>

#include "AccountStore.h"
#include "kw/plinth/KwData.h"

namespace kw::stores {

// The wrapper of a plain record or list of root (the one already handed out when it is alive).
HRESULT WrapRecord(const std::shared_ptr<AccountStore>& store, const std::shared_ptr<Root>& root, IKwData* plain,
                   IKwData** out);
HRESULT WrapList(const std::shared_ptr<AccountStore>& store, const std::shared_ptr<Root>& root, IKwArray* plain,
                 IKwArray** out);

}  // namespace kw::stores
