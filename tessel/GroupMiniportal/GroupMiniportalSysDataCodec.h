// CGroupMiniportalSysDataCodec: the decoder of the group home-page push (group operation type 6).
// The head is the group operation head (GroupSysDataCodec.h); for type 6 the body is
// "GM_dwGroupUin" u32, "GM_bufHash" 16 bytes and "GM_dwDelayTime" u32; for any other type the rest
// of the packet is kept as one buffer, "unknown". A version other than 1 fails the decode.
#pragma once

#include "Frame/Module.h"
#include "kw/plinth/CmdCodec.h"

class CGroupMiniportalSysDataCodec : public CModuleObject<CCmdCodecBase> {
 protected:
  void Encode() override {}  // never encodes
  void Decode() override;
};

// A new decoder with one reference: S_OK; E_FAIL with *out null when it cannot be made; E_POINTER
// for a null out.
HRESULT CreateMiniportalSysDataCodec(ICmdCodec** out);
