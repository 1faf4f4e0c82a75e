// CGroupSysDataCodec: the decoder of a group web-to-client server push (command 0x2D). Layout, in
// order: "CS_GROUP_dwGroupCode" u32, "CS_GROUP_cGroupType" u8, "CS_GROUP_dwMsgSeq" u32,
// "CS_GROUP_dwMsgTime" u32, "CS_GROUP_dwGroupInfoSeq" u32, "CS_GROUP_cVer" u8 (must be 1),
// "CS_GROUP_dwSendUin" u32, then "CS_GROUP_wWebToClientLen" u16, "GM_wType" u16 and "GM_bufXml",
// every byte that follows (whatever the length field says).
//
//   kw::ComPtr<ICmdCodec> codec;
//   kw::ComPtr<IKwData> record;
//   if (SUCCEEDED(CreateGroupSysDataCodec(codec.put())) &&
//       SUCCEEDED(codec->DecodeBuffer(packet, record.put(), nullptr)) && record) { ... }
//
// A version other than 1, or a packet too short for its head, fails the decode with no record.
#pragma once

#include "Frame/Module.h"
#include "kw/plinth/CmdCodec.h"

class CGroupSysDataCodec : public CModuleObject<CCmdCodecBase> {
 protected:
  void Encode() override {}  // the module never encodes this packet
  void Decode() override;
};

// A new decoder with one reference: S_OK; E_FAIL with *out null when it cannot be made; E_POINTER
// for a null out.
HRESULT CreateGroupSysDataCodec(ICmdCodec** out);
