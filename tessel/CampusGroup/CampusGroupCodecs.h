// The campus info command (command 2, sub-command 0x75) and the campus server push (system data
// 0x2D), over the packet codec base (numbers and heads in network order).
//
// Request: "cSubCmd" u8 (0x75), "dwGroupId" u32 (group uin), "dwGroupUserID" u32 (group code),
//   "cbufSignature" with a u8 length head. A record without "cSubCmd" 0x75 codes nothing.
// Reply: "cSubCmd" u8 (nothing more unless 0x75), "cOpResult" u8 (nothing more unless 1),
//   "dwGroupId" u32, "cstCampusName" and "cstCollegeName" (u8 byte-length heads, UTF-16),
//   "dwJoinTime" u32, "cstrDegrees" (u8 head).
// Push: "dwGroupCode" u32, "cGroupType" u8, "dwMsgSeq" u32, "dwMsgTime" u32, "dwGroupInfoSeq" u32,
//   "cVer" u8, "dwSendUin" u32; when cVer is 2 "dwFlag" u32, "dwFlagValidMask" u32 and
//   "arMemberUin" (u16 count of {"dwMemberUin" u32}); always "bufWebToClient" (u16 length head).
#pragma once

#include "Frame/Module.h"
#include "kw/plinth/CmdCodec.h"

inline constexpr BYTE kCampusInfoSubCmd = 0x75;
inline constexpr WORD kCampusInfoCommand = 2;
inline constexpr WORD kCampusSysDataType = 0x2D;

class CCampusGroupInfoCodec : public CModuleObject<CCmdCodecBase> {
 protected:
  void Encode() override;
  void Decode() override;
};

class CCampusGroupSysDataCodec : public CModuleObject<CCmdCodecBase> {
 protected:
  void Encode() override {}
  void Decode() override;
};

// New codecs with one reference: S_OK; E_FAIL with *out null when one cannot be made; E_POINTER for
// a null out.
HRESULT CreateCampusGroupInfoCodec(ICmdCodec** out);
HRESULT CreateCampusGroupSysDataCodec(ICmdCodec** out);

// The web-to-client pack of a campus push: a u16 kind, then for kind 8 one u32; for kind 9 the
// member uin (u32) and one u32. false for a pack whose kind cannot be read or whose values are
// missing; memberUin is set for kind 9 only.
struct CampusWebToClientPack {
  WORD kind = 0;
  DWORD memberUin = 0;
};
bool ReadCampusWebToClientPack(IKwBuffer* pack, CampusWebToClientPack* out);
