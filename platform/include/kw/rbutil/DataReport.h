// Report ids and field names of the group statistics reports (message counts, chat-frame times).
#pragma once

#include "kw/com/Types.h"
#include "kw/plinth/KwString.h"

namespace Util::Group {

class CDataReport {
 public:
  // Chat-frame times (seconds per sub type) and message counts.
  static constexpr DWORD dwRId_ChatFrame = 1;
  static constexpr DWORD dwRId_Msg = 2;

  // The record field of one sub type of a report: "dwRId<report id>_Sub<sub type>", both decimal
  // (for example "dwRId1_Sub3").
  static void InitSubTypeName(CKwStringW& name, DWORD reportId, BYTE subType);
};

}  // namespace Util::Group
