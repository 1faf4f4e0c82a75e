/*
 * Translates campus group packets to and from named record fields, and reads the small pack
 * carried inside a campus push. Fields are coded strictly in call order, so the sequence of calls
 * is the wire layout. Early fields decide whether later ones are read at all.
 */
#include "CampusGroup/CampusGroupCodecs.h"

#include "kw/com/ComPtr.h"

void CCampusGroupInfoCodec::Encode() {
  IKwData* record = GetCodeData();
  BYTE subCmd = 0;
  // subCmd starts at 0, so a failed read can never pass for the campus sub-command.
  if (!record || FAILED(record->GetByte(u"cSubCmd", &subCmd)) || subCmd != kCampusInfoSubCmd) return;
  CodeNumber(u"cSubCmd", KW_DATA_TYPE_BYTE);
  CodeNumber(u"dwGroupId", KW_DATA_TYPE_DWORD);
  CodeNumber(u"dwGroupUserID", KW_DATA_TYPE_DWORD);
  CodeBufferLenHead(u"cbufSignature", CFT_BYTE);
}

void CCampusGroupInfoCodec::Decode() {
  DecodeNumber(u"cSubCmd", KW_DATA_TYPE_BYTE);
  if ((GetDecodeNumberUnsigned(u"cSubCmd") & 0xFF) != kCampusInfoSubCmd) return;
  // Must come before the string fields below, which are read as Unicode text.
  EnableUnicodeString(TRUE);
  DecodeNumber(u"cOpResult", KW_DATA_TYPE_BYTE);
  if ((GetDecodeNumberUnsigned(u"cOpResult") & 0xFF) != 1) return;
  DecodeNumber(u"dwGroupId", KW_DATA_TYPE_DWORD);
  DecodeStringLenHead(u"cstCampusName", CFT_BYTE);
  DecodeStringLenHead(u"cstCollegeName", CFT_BYTE);
  DecodeNumber(u"dwJoinTime", KW_DATA_TYPE_DWORD);
  DecodeStringLenHead(u"cstrDegrees", CFT_BYTE);
}

void CCampusGroupSysDataCodec::Decode() {
  DecodeNumber(u"dwGroupCode", KW_DATA_TYPE_DWORD);
  DecodeNumber(u"cGroupType", KW_DATA_TYPE_BYTE);
  DecodeNumber(u"dwMsgSeq", KW_DATA_TYPE_DWORD);
  DecodeNumber(u"dwMsgTime", KW_DATA_TYPE_DWORD);
  DecodeNumber(u"dwGroupInfoSeq", KW_DATA_TYPE_DWORD);
  DecodeNumber(u"cVer", KW_DATA_TYPE_BYTE);
  DecodeNumber(u"dwSendUin", KW_DATA_TYPE_DWORD);
  if ((GetDecodeNumberUnsigned(u"cVer") & 0xFF) == 2) {
    DecodeNumber(u"dwFlag", KW_DATA_TYPE_DWORD);
    DecodeNumber(u"dwFlagValidMask", KW_DATA_TYPE_DWORD);
    // The calls up to DecodeEndArray describe one element, repeated for the decoded count: a count
    // of 3 reads three member uins.
    DecodeArrayLenHead(u"arMemberUin", CFT_WORD, TRUE);
    DecodeArrayKwDataNumber(u"dwMemberUin", KW_DATA_TYPE_DWORD);
    DecodeEndArray();
  }
  DecodeBufferLenHead(u"bufWebToClient", CFT_WORD);
}

namespace {

// Detach passes the new object's single reference to the caller, who must release it.
template <class Codec>
HRESULT CreateCodec(ICmdCodec** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  kw::ComPtr<Codec> codec = kw::MakeObject<Codec>();
  if (!codec) return E_FAIL;
  *out = codec.Detach();
  return S_OK;
}

}  // namespace

HRESULT CreateCampusGroupInfoCodec(ICmdCodec** out) { return CreateCodec<CCampusGroupInfoCodec>(out); }
HRESULT CreateCampusGroupSysDataCodec(ICmdCodec** out) { return CreateCodec<CCampusGroupSysDataCodec>(out); }

// The result is cleared first and filled only after every read succeeds, so a failed call leaves
// zeros in a non-null out. For kind 9 with member 1001 and value 5, memberUin becomes 1001, while
// the 5 is only checked for presence and then dropped.
bool ReadCampusWebToClientPack(IKwBuffer* pack, CampusWebToClientPack* out) {
  if (!out) return false;
  *out = CampusWebToClientPack{};
  CKwCommPack reader;
  if (!pack || !reader.SetBufferIn(pack, 1)) return false;
  WORD kind = 0;
  DWORD value = 0;
  if (!reader.GetWord(kind, 1, 1)) return false;
  if (kind == 8) {
    if (!reader.GetDWord(value, 1, 1)) return false;
  } else if (kind == 9) {
    DWORD member = 0;
    if (!reader.GetDWord(member, 1, 1) || !reader.GetDWord(value, 1, 1)) return false;
    out->memberUin = member;
  } else {
    return false;
  }
  out->kind = kind;
  return true;
}
