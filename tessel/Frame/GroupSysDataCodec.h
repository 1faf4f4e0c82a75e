// CGroupSysDataCodec: the module's decoder of a group web-to-client server push (command 0x2D),
// with the layout of Include/GroupPushLayout.h.
//
//   kw::ComPtr<ICmdCodec> codec;
//   kw::ComPtr<IKwData> record;
//   if (SUCCEEDED(CreateGroupSysDataCodec(codec.put())) &&
//       SUCCEEDED(codec->DecodeBuffer(packet, record.put(), nullptr)) && record) { ... }
#pragma once

#include "Frame/Module.h"
#include "Include/GroupPushLayout.h"
#include "kw/plinth/CmdCodec.h"

class CGroupSysDataCodec : public CGroupPushReader<CModuleObject<CCmdCodecBase>> {};

// A new decoder with one reference: S_OK; E_FAIL with *out null when it cannot be made; E_POINTER
// for a null out.
HRESULT CreateGroupSysDataCodec(ICmdCodec** out);
