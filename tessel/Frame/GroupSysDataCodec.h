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

// The command of a group web-to-client push.
inline constexpr WORD kCmdGroupPush = 0x2D;

// Decodes a server push when it is a group push (kCmdGroupPush) whose "GM_wType" is type: S_OK with
// the decoded record; E_FAIL for another command, another type or a packet that does not decode
// ("not mine", so the next receiver is asked); E_INVALIDARG for a null packet.
HRESULT DecodeGroupPushOfType(WORD wCmd, IKwBuffer* pPacket, WORD type, IKwData** record);
