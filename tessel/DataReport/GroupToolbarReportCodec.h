// The pack of report type 13 (the tool bar counters), made for each report:
//   group count (16 bits), then per group: code (32 bits), button count (8 bits), then per button:
//   type (8 bits), count (32 bits). No padding; 16- and 32-bit fields in network order.
#pragma once

#include "Frame/Module.h"
#include "kw/basalt/DataReportCodec.h"
#include "kw/plinth/CmdCodec.h"

class CGroupToolbarReportCodec : public CModuleObject<CCmdCodecBase, CDRStrCodecBase> {
 protected:
  void Encode() override;
  void Decode() override {}
};
