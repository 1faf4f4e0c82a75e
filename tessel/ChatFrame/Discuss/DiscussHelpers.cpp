/*
 * Finds the discussion behind a chat-frame part and loads a server configuration item as a record
 * tree. Both helpers walk a chain of interfaces and stop at the first missing link, one with 0 and
 * the other with an error code that tells callers which stage failed.
 */
#include "ChatFrame/Discuss/DiscussHelpers.h"

#include "Frame/PlatformCore.h"
#include "Frame/PlatformServices.h"
#include "kw/chatframe/ChatFrameComponent.h"
#include "kw/chatframe/ChatFrameType.h"
#include "kw/com/ComPtr.h"
#include "kw/plinth/KwString.h"
#include "kw/plinth/TextConvert.h"
#include "kw/plinth/XmlConvert.h"
#include "kw/services/CommonServerConfig.h"

using kw::ComPtr;

DWORD GetChatFrameDiscussId(IUnknown* chatFramePart) {
  if (!chatFramePart) return 0;
  ComPtr<IAppChatFrameLogic> logic;
  if (FAILED(chatFramePart->QueryInterface(IAppChatFrameLogic::iid, logic.put_void())) || !logic) return 0;
  ComPtr<IUnknown> type;
  if (FAILED(logic->GetChatFrameType(type.put())) || !type) return 0;
  // Only a discussion's frame type answers this interface, so windows of another kind end up with
  // 0.
  auto discussType = type.query<IRbDiscussChatFrameType>();
  DWORD id = 0;
  if (!discussType || FAILED(discussType->GetUin(&id))) return 0;
  return id;
}

HRESULT ReadServerConfigXml(WORD type, DWORD subtype, IKwData** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  ComPtr<ICommonServerConfig> config = GetService<ICommonServerConfig>();
  if (!config) return E_INVALIDARG;
  ComPtr<IKwData> item;
  if (FAILED(config->GetConfigItem(type, subtype, item.put())) || !item) return E_INVALIDARG;

  ComPtr<IKwBuffer> buffer;
  if (FAILED(item->GetBuf(u"CommonServerConfig_bufContent", buffer.put())) || !buffer) return E_POINTER;
  BYTE* bytes = nullptr;
  DWORD length = 0;
  if (FAILED(buffer->GetLength(&length))) return E_POINTER;
  // The data pointer is required only when there are bytes to read; an empty buffer goes on as an
  // empty string and is left to the parser to judge.
  if (length != 0 && (FAILED(buffer->GetData(&bytes)) || !bytes)) return E_POINTER;

  const CKwStringW decoded =
      length ? Util::Convert::Utf8ToWS(reinterpret_cast<const char*>(bytes), length) : CKwStringW();
  LPCWSTR text = decoded.GetString();
  // A leading byte order mark would otherwise reach the XML parser as text. For an empty string
  // this reads just the terminator.
  if (text[0] == u'\xFEFF') ++text;

  if (!Util::Data::CreateKwData(out) || !*out) return E_FAIL;
  CKwStringW errorText;
  // The parser's error text is dropped; callers learn of a failure from E_FAIL alone.
  return Util::Convert::ConvertXMLStrToKwData(text, &errorText, *out, nullptr) ? S_OK : E_FAIL;
}
