/*
 * Decodes one push packet front to back: each read starts where the previous one ended, so the
 * order of the calls is the packet layout, and the type, read last in the head, picks the body.
 */
#include "GroupMiniportal/GroupMiniportalSysDataCodec.h"

#include "kw/com/ComPtr.h"

namespace {
constexpr DWORD kTypeHomePage = 6;
constexpr DWORD kHashBytes = 16;
}  // namespace

void CGroupMiniportalSysDataCodec::Decode() {
  DecodeNumber(u"CS_GROUP_dwGroupCode", KW_DATA_TYPE_DWORD);
  DecodeNumber(u"CS_GROUP_cGroupType", KW_DATA_TYPE_BYTE);
  DecodeNumber(u"CS_GROUP_dwMsgSeq", KW_DATA_TYPE_DWORD);
  DecodeNumber(u"CS_GROUP_dwMsgTime", KW_DATA_TYPE_DWORD);
  DecodeNumber(u"CS_GROUP_dwGroupInfoSeq", KW_DATA_TYPE_DWORD);
  DecodeNumber(u"CS_GROUP_cVer", KW_DATA_TYPE_BYTE);
  DecodeNumber(u"CS_GROUP_dwSendUin", KW_DATA_TYPE_DWORD);
  if (IsBroken()) return;
  // Tested before the type and body are read, so a packet of version 2, for instance, yields
  // neither of them.
  if (GetDecodeNumberUnsigned(u"CS_GROUP_cVer") != 1) {
    BrokenCodec(u"");
    return;
  }
  DecodeNumber(u"CS_GROUP_wWebToClientLen", KW_DATA_TYPE_WORD);
  DecodeNumber(u"GM_wType", KW_DATA_TYPE_WORD);
  if (IsBroken()) return;
  if (GetDecodeNumberUnsigned(u"GM_wType") == kTypeHomePage) {
    DecodeNumber(u"GM_dwGroupUin", KW_DATA_TYPE_DWORD);
    DecodeBuffer(u"GM_bufHash", kHashBytes);
    DecodeNumber(u"GM_dwDelayTime", KW_DATA_TYPE_DWORD);
  } else {
    // Takes everything that is left, so a packet of another type still decodes instead of failing.
    DecodeBuffer(u"unknown", GetDecodeRemainLength());
  }
}

HRESULT CreateMiniportalSysDataCodec(ICmdCodec** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  kw::ComPtr<CGroupMiniportalSysDataCodec> codec = kw::MakeObject<CGroupMiniportalSysDataCodec>();
  if (!codec) return E_FAIL;
  *out = codec.Detach();
  return S_OK;
}
