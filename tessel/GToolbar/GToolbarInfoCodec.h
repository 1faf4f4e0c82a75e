// CGToolbarInfoCodec: the body of the per-group tool bar command (command 2, sub-command 0x24).
//
// Request, in order: "cSubCmd" u8, "dwGroupUin" u32, "dwTimeStamp" u32.
// Reply, in order: "cSubCmd" u8 (nothing more unless it is 36), "cResult" u8, "dwGroupUin" u32, then
//   result 0:      "dwNewTimeStamp" u32 and "arrBtn": a u16 count of items {"wId" u16,
//                  "cDisplay" u8, "cPrivil" u8};
//   result 2 or 3: "bufError": a u16 length head and that many bytes (UTF-8 text);
//   other results: nothing more.
// One new codec per request; the command processor keeps it as long as it needs it.
#pragma once

#include "Frame/Module.h"
#include "kw/plinth/CmdCodec.h"

class CGToolbarInfoCodec : public CModuleObject<CCmdCodecBase> {
 public:
  static constexpr BYTE kSubCmd = 0x24;

 protected:
  void Encode() override;
  void Decode() override;
};

// A new codec with one reference: S_OK; E_FAIL with *out null when it cannot be made; E_POINTER for
// a null out.
HRESULT CreateGToolbarInfoCodec(ICmdCodec** out);
