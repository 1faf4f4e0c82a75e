// The group web-to-client server push (system-data command 0x2D), as the module reads it. Layout,
// in order: "CS_GROUP_dwGroupCode" u32, "CS_GROUP_cGroupType" u8, "CS_GROUP_dwMsgSeq" u32,
// "CS_GROUP_dwMsgTime" u32, "CS_GROUP_dwGroupInfoSeq" u32, "CS_GROUP_cVer" u8 (must be 1),
// "CS_GROUP_dwSendUin" u32, then "CS_GROUP_wWebToClientLen" u16, "GM_wType" u16 and "GM_bufXml",
// every byte that follows (whatever the length field says). A version other than 1, or a packet
// too short for its head, fails the decode with no record.
//
// One reader for the module's decoder and the host's test receiver: Base is the codec base with the
// caller's lock policy (CModuleObject<CCmdCodecBase> in the module, a host object in the host).
#pragma once

#include "kw/plinth/CmdCodec.h"

inline constexpr WORD kGroupPushCommand = 0x2D;

template <class Base>
class CGroupPushReader : public Base {
 protected:
  void Encode() override {}  // nobody encodes this packet
  void Decode() override {
    this->DecodeNumber(u"CS_GROUP_dwGroupCode", KW_DATA_TYPE_DWORD);
    this->DecodeNumber(u"CS_GROUP_cGroupType", KW_DATA_TYPE_BYTE);
    this->DecodeNumber(u"CS_GROUP_dwMsgSeq", KW_DATA_TYPE_DWORD);
    this->DecodeNumber(u"CS_GROUP_dwMsgTime", KW_DATA_TYPE_DWORD);
    this->DecodeNumber(u"CS_GROUP_dwGroupInfoSeq", KW_DATA_TYPE_DWORD);
    DWORD version = 0;
    this->DecodeNumber(u"CS_GROUP_cVer", KW_DATA_TYPE_BYTE, &version);
    this->DecodeNumber(u"CS_GROUP_dwSendUin", KW_DATA_TYPE_DWORD);
    if (this->IsBroken()) return;
    if (version != 1) {
      this->BrokenCodec(u"");
      return;
    }
    this->DecodeNumber(u"CS_GROUP_wWebToClientLen", KW_DATA_TYPE_WORD);
    this->DecodeNumber(u"GM_wType", KW_DATA_TYPE_WORD);
    this->DecodeBufferToEnd(u"GM_bufXml");
  }
};
