/*
 * Describes the request and the reply to the base class field by field. The order of the calls is
 * the order of the bytes, so moving one changes the format. Decode reads back the sub-command and
 * the result to choose what follows.
 */
#include "GToolbar/GToolbarInfoCodec.h"

#include "kw/com/ComPtr.h"

void CGToolbarInfoCodec::Encode() {
  CodeNumber(u"cSubCmd", KW_DATA_TYPE_BYTE);
  CodeNumber(u"dwGroupUin", KW_DATA_TYPE_DWORD);
  CodeNumber(u"dwTimeStamp", KW_DATA_TYPE_DWORD);
}

void CGToolbarInfoCodec::Decode() {
  DecodeNumber(u"cSubCmd", KW_DATA_TYPE_BYTE);
  if (GetDecodeNumberUnsigned(u"cSubCmd") != kSubCmd) return;
  DecodeNumber(u"cResult", KW_DATA_TYPE_BYTE);
  DecodeNumber(u"dwGroupUin", KW_DATA_TYPE_DWORD);
  const DWORD result = GetDecodeNumberUnsigned(u"cResult", 1);
  if (result == 0) {
    DecodeNumber(u"dwNewTimeStamp", KW_DATA_TYPE_DWORD);
    // The three fields below describe one item and hold for each, up to DecodeEndArray.
    DecodeArrayLenHead(u"arrBtn", CFT_WORD, TRUE);
    DecodeArrayKwDataNumber(u"wId", KW_DATA_TYPE_WORD);
    DecodeArrayKwDataNumber(u"cDisplay", KW_DATA_TYPE_BYTE);
    DecodeArrayKwDataNumber(u"cPrivil", KW_DATA_TYPE_BYTE);
    DecodeEndArray();
  } else if (result == 2 || result == 3) {
    DecodeBufferLenHead(u"bufError", CFT_WORD);
  }
}

HRESULT CreateGToolbarInfoCodec(ICmdCodec** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // Detach later hands this reference to the caller.
  kw::ComPtr<CGToolbarInfoCodec> codec = kw::MakeObject<CGToolbarInfoCodec>();
  if (!codec) return E_FAIL;
  *out = codec.Detach();
  return S_OK;
}
