// Records made by the platform's own builders.
#pragma once

#include <vector>

#include "kw/com/ComPtr.h"
#include "kw/plinth/KwDataBuild.h"

namespace kw::detail {

// An empty record whose first block has room for these fields (they are not written).
ComPtr<IKwData> CreateRecordFor(const std::vector<KwField>& fields);

}  // namespace kw::detail
