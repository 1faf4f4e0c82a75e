// CGroupOperationMsgCodec: the decoder of a group operation push (command 0x2D). Layout, in order,
// every number big-endian: "CSMSGCENTERTOCLIENT_GROUP_OPERATION_dwGroupCode" u32, "..._cGroupType"
// u8, "..._dwMsgSeq" u32, "..._dwMsgTime" u32, "..._dwGroupInfoSeq" u32, "..._cVer" u8 (must be 1),
// "..._dwSendUin" u32, then 2 bytes kept as the buffer "BufferLenth", "..._wType" u16 and, for
// type 11, "..._bufContentXML" with a u32 byte-length head; any other type keeps the rest of the
// packet as the buffer "unknow".
//
// A version other than 1, or a packet that ends before a field it must read, fails the decode
// with no record.
#pragma once

#include "Frame/Module.h"
#include "kw/plinth/CmdCodec.h"

namespace GroupOperationKeys {
inline constexpr LPCWSTR kGroupCode = u"CSMSGCENTERTOCLIENT_GROUP_OPERATION_dwGroupCode";
inline constexpr LPCWSTR kGroupType = u"CSMSGCENTERTOCLIENT_GROUP_OPERATION_cGroupType";
inline constexpr LPCWSTR kMsgSeq = u"CSMSGCENTERTOCLIENT_GROUP_OPERATION_dwMsgSeq";
inline constexpr LPCWSTR kMsgTime = u"CSMSGCENTERTOCLIENT_GROUP_OPERATION_dwMsgTime";
inline constexpr LPCWSTR kGroupInfoSeq = u"CSMSGCENTERTOCLIENT_GROUP_OPERATION_dwGroupInfoSeq";
inline constexpr LPCWSTR kVer = u"CSMSGCENTERTOCLIENT_GROUP_OPERATION_cVer";
inline constexpr LPCWSTR kSendUin = u"CSMSGCENTERTOCLIENT_GROUP_OPERATION_dwSendUin";
inline constexpr LPCWSTR kBufferLength = u"BufferLenth";
inline constexpr LPCWSTR kType = u"CSMSGCENTERTOCLIENT_GROUP_OPERATION_wType";
inline constexpr LPCWSTR kContentXml = u"CSMSGCENTERTOCLIENT_GROUP_OPERATION_bufContentXML";
inline constexpr LPCWSTR kUnknown = u"unknow";
inline constexpr WORD kTypeOperationBar = 11;
}  // namespace GroupOperationKeys

class CGroupOperationMsgCodec : public CModuleObject<CCmdCodecBase> {
 protected:
  void Encode() override {}  // the module never encodes this packet
  void Decode() override;
};
