/*
 * Reads the fields of a group operation push in packet order, each read starting where the last
 * one ended. The version and then the type decide whether and how the rest is read.
 */
#include "GroupSysBusiness/GroupOperationMsgCodec.h"

void CGroupOperationMsgCodec::Decode() {
  using namespace GroupOperationKeys;
  EnableUnicodeString(1);
  DecodeNumber(kGroupCode, KW_DATA_TYPE_DWORD);
  DecodeNumber(kGroupType, KW_DATA_TYPE_BYTE);
  DecodeNumber(kMsgSeq, KW_DATA_TYPE_DWORD);
  DecodeNumber(kMsgTime, KW_DATA_TYPE_DWORD);
  DecodeNumber(kGroupInfoSeq, KW_DATA_TYPE_DWORD);
  DecodeNumber(kVer, KW_DATA_TYPE_BYTE);
  DecodeNumber(kSendUin, KW_DATA_TYPE_DWORD);
  // Checked first, because after a failed read kVer may hold no value to compare.
  if (IsBroken()) return;
  if (GetDecodeNumberUnsigned(kVer) != 1) {
    BrokenCodec(u"");
    return;
  }
  DecodeBuffer(kBufferLength, 2);
  DecodeNumber(kType, KW_DATA_TYPE_WORD);
  if (IsBroken()) return;
  if (GetDecodeNumberUnsigned(kType) == kTypeOperationBar)
    DecodeBufferLenHead(kContentXml, CFT_DWORD);
  else
    DecodeBufferToEnd(kUnknown);
}
