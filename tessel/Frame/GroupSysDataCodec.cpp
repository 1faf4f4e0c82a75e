/*
 * Creates the push decoder and runs received packets through it in layers. ReadGroupPushXml relies
 * on DecodeGroupPushOfType to filter by command and type, then adds the group from the route data
 * and the XML buffer from the decoded record.
 */
#include "Frame/GroupSysDataCodec.h"

#include "Frame/KwLog.h"
#include "Frame/Result.h"
#include "kw/basalt/Group.h"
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
  // Tested before the packet, so another command gets E_FAIL even with a null packet.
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

HRESULT ReadGroupPushXml(WORD wCmd, IKwData* routeData, IKwBuffer* pPacket, WORD type, const GroupPushLog& log,
                         GroupPushXml* out) {
  if (!out) return E_POINTER;
  *out = {};
  if (wCmd != kCmdGroupPush) return E_FAIL;
  if (!routeData || !pPacket) return E_INVALIDARG;
  // The record goes straight into out, so it stays there when a later step fails; only S_OK means
  // that all fields are filled.
  RETURN_HR_IF_FAILED(E_FAIL, DecodeGroupPushOfType(wCmd, pPacket, type, out->record.put()));

  routeData->GetDWord(u"dwMsgFromUin", &out->groupUin);
  // Logged before the test for group 0, so such a push still leaves an arrival line.
  LogWriteFormat(log.file, log.line, log.function, LogLevel::Info, log.tag, log.arrival,
                 Util::Group::GetCodeByUin(out->groupUin));
  if (out->groupUin == 0) return E_FAIL;

  if (FAILED(out->record->GetBuf(u"GM_bufXml", out->xml.put())) || !out->xml) {
    CKwStringW line(kLogExceptionPrefix);
    line += u"get buffer fail!";
    LogWriteText(log.file, log.line, log.function, LogLevel::Error, log.tag, line);
    return E_FAIL;
  }
  return S_OK;
}
