#include "ChatSession/ChatSessionClose.h"

#include "Frame/CollectExtensions.h"
#include "kw/chatframe/ChatFrameExt.h"
#include "kw/chatframe/ChatSession.h"

DWORD GetSessionChatId(IUnknown* session, bool groupChat) {
  kw::ComPtr<IRbChatSession> chatSession;
  if (!session || FAILED(session->QueryInterface(IRbChatSession::iid, chatSession.put_void())) || !chatSession)
    return 0;
  kw::ComPtr<IUnknown> type;
  if (FAILED(chatSession->GetChatFrameType(type.put())) || !type) return 0;
  kw::ComPtr<IRbChatFrameTypeEx> kind;
  const IID& riid = groupChat ? IRbGroupChatFrameType::iid : IRbDiscussChatFrameType::iid;
  if (FAILED(type->QueryInterface(riid, kind.put_void())) || !kind) return 0;
  DWORD id = 0;
  if (FAILED(kind->GetUin(&id))) return 0;
  return id;
}

HRESULT ConfirmCanCloseByExtensions(DWORD id, BOOL* canClose) {
  if (!canClose) return S_OK;
  BOOL answer = TRUE;
  std::vector<kw::ComPtr<IChatFrameExt>> extensions = CollectExtensions<IChatFrameExt>(IChatFrameExt::iid, nullptr);
  for (const auto& extension : extensions) {
    extension->OnComfirmCanCloseCF(id, 0, &answer);
    if (!answer) break;
  }
  *canClose = answer;
  return S_OK;
}
