/*
 * Builds a report value name: id 1200 with sub type 3 gives dwRId1200_Sub3.
 */
#include "kw/rbutil/DataReport.h"

namespace Util::Group {

void CDataReport::InitSubTypeName(CKwStringW& name, DWORD reportId, BYTE subType) {
  name.Format(u"dwRId%lu_Sub%u", reportId, static_cast<unsigned>(subType));
}

}  // namespace Util::Group
