#include "Frame/GroupSysDataCodec.h"

#include "kw/com/ComPtr.h"

HRESULT CreateGroupSysDataCodec(ICmdCodec** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  kw::ComPtr<CGroupSysDataCodec> codec = kw::MakeObject<CGroupSysDataCodec>();
  if (!codec) return E_FAIL;
  *out = codec.Detach();
  return S_OK;
}

HRESULT DecodeGroupPushOfType(WORD wCmd, IKwBuffer* pPacket, WORD type, IKwData** record) {
  if (!record) return E_POINTER;
  *record = nullptr;
  if (wCmd != kCmdGroupPush) return E_FAIL;
  if (!pPacket) return E_INVALIDARG;
  kw::ComPtr<ICmdCodec> codec;
  if (FAILED(CreateGroupSysDataCodec(codec.put())) || !codec) return E_FAIL;
  kw::ComPtr<IKwData> decoded;
  if (FAILED(codec->DecodeBuffer(pPacket, decoded.put(), nullptr)) || !decoded) return E_FAIL;
  WORD got = 0;
  decoded->GetWord(u"GM_wType", &got);
  if (got != type) return E_FAIL;
  *record = decoded.Detach();
  return S_OK;
}
