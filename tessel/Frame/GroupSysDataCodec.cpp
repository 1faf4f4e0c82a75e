#include "Frame/GroupSysDataCodec.h"

#include "kw/com/ComPtr.h"

void CGroupSysDataCodec::Decode() {
  DecodeNumber(u"CS_GROUP_dwGroupCode", KW_DATA_TYPE_DWORD);
  DecodeNumber(u"CS_GROUP_cGroupType", KW_DATA_TYPE_BYTE);
  DecodeNumber(u"CS_GROUP_dwMsgSeq", KW_DATA_TYPE_DWORD);
  DecodeNumber(u"CS_GROUP_dwMsgTime", KW_DATA_TYPE_DWORD);
  DecodeNumber(u"CS_GROUP_dwGroupInfoSeq", KW_DATA_TYPE_DWORD);
  DecodeNumber(u"CS_GROUP_cVer", KW_DATA_TYPE_BYTE);
  DecodeNumber(u"CS_GROUP_dwSendUin", KW_DATA_TYPE_DWORD);
  if (IsBroken()) return;
  if (GetDecodeNumberUnsigned(u"CS_GROUP_cVer") != 1) {
    BrokenCodec(u"");
    return;
  }
  DecodeNumber(u"CS_GROUP_wWebToClientLen", KW_DATA_TYPE_WORD);
  DecodeNumber(u"GM_wType", KW_DATA_TYPE_WORD);
  DecodeBuffer(u"GM_bufXml", GetDecodeRemainLength());
}

HRESULT CreateGroupSysDataCodec(ICmdCodec** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  kw::ComPtr<CGroupSysDataCodec> codec = kw::MakeObject<CGroupSysDataCodec>();
  if (!codec) return E_FAIL;
  *out = codec.Detach();
  return S_OK;
}
