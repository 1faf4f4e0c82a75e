// CGroupSysDataCodec: the module's decoder of a group web-to-client server push (command 0x2D),
// with the layout of Include/GroupPushLayout.h.
//
//   kw::ComPtr<ICmdCodec> codec;
//   kw::ComPtr<IKwData> record;
//   if (SUCCEEDED(CreateGroupSysDataCodec(codec.put())) &&
//       SUCCEEDED(codec->DecodeBuffer(packet, record.put(), nullptr)) && record) { ... }
#pragma once

#include "Frame/Module.h"
#include "Include/GroupPushLayout.h"
#include "kw/plinth/CmdCodec.h"

class CGroupSysDataCodec : public CGroupPushReader<CModuleObject<CCmdCodecBase>> {};

// A new decoder with one reference: S_OK; E_FAIL with *out null when it cannot be made; E_POINTER
// for a null out.
HRESULT CreateGroupSysDataCodec(ICmdCodec** out);

// The command of a group web-to-client push.
inline constexpr WORD kCmdGroupPush = 0x2D;

// Decodes a server push when it is a group push (kCmdGroupPush) whose "GM_wType" is type: S_OK with
// the decoded record; E_FAIL for another command, another type or a packet that does not decode
// ("not mine", so the next receiver is asked); E_INVALIDARG for a null packet.
HRESULT DecodeGroupPushOfType(WORD wCmd, IKwBuffer* pPacket, WORD type, IKwData** record);

// A group push that carries an XML document ("GM_bufXml"): the decoded record, the group it comes
// from ("dwMsgFromUin" of the route data) and the document.
struct GroupPushXml {
  kw::ComPtr<IKwData> record;
  DWORD groupUin = 0;
  kw::ComPtr<IKwBuffer> xml;
};

// How a receiver of such pushes logs: its own file and line (KW_LOG_FILE, __LINE__) for the lines
// to carry, its function, its tag and its arrival line (a format with one %lu, the group code).
struct GroupPushLog {
  LPCWSTR file;
  int line;
  LPCWSTR function;
  LPCWSTR tag;
  LPCWSTR arrival;
};

// The common start of a receiver of XML group pushes of one type. E_FAIL for what is not such a push
// (as DecodeGroupPushOfType); E_INVALIDARG for null route data or packet. Then logs the arrival with
// the group code, and fails with E_FAIL for group 0 and, logging "get buffer fail!" as an error, for
// a push without a document. S_OK with *out filled.
HRESULT ReadGroupPushXml(WORD wCmd, IKwData* routeData, IKwBuffer* pPacket, WORD type, const GroupPushLog& log,
                         GroupPushXml* out);
