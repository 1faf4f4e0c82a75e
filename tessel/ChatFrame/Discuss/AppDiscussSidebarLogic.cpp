/*
 * Runs the member list of a discussion window: it refreshes the discussion when the side bar is
 * created and turns member clicks into a menu or a temporary chat. Both member actions look up the
 * window's discussion id and check membership before doing anything. A refused member is logged
 * and reported as E_INVALIDARG.
 */
#include "ChatFrame/Discuss/AppDiscussSidebarLogic.h"

#include "ChatFrame/Discuss/DiscussHelpers.h"
#include "ChatFrame/Discuss/DiscussMembers.h"
#include "ChatFrame/Group/Advisor/GroupMemberMenu.h"
#include "Frame/KwLog.h"
#include "Frame/ObjectMap.h"
#include "Frame/PlatformCore.h"
#include "kw/basalt/Contact.h"
#include "kw/basalt/DiscussService.h"
#include "kw/trellis/ContactSession.h"

TESSEL_OBJECT_ENTRY(CLSID_AppDiscussSidebarLogic, CAppDiscussSidebarLogic);

CAppDiscussSidebarLogic::CAppDiscussSidebarLogic() : CVuDelegatingBase(IAppDiscussSideBarLogic::iid) {}

HRESULT CAppDiscussSidebarLogic::Create(IUnknown* parent, DWORD param) {
  // There must be a host side bar to decorate; without one nothing is created.
  if (!GetInner()) return E_FAIL;
  const HRESULT hr = CallInner(&IAppChatFrameSideBarLogic::Create, parent, param);
  // The refresh is tried only after the host has built its side bar successfully.
  if (FAILED(hr)) return hr;
  kw::ComPtr<IKwDiscussService> service;
  kw::ComPtr<IKwDiscuss> discuss;
  // Refreshing is optional: if the service or the discussion is missing, the step is skipped and
  // the host's success is still returned.
  if (GetPlatformService(IKwDiscussService::iid, service.put()) && service &&
      SUCCEEDED(service->GetDiscuss(GetChatFrameDiscussId(Identity()), discuss.put())) && discuss) {
    discuss->Refresh(0);
    discuss->Update();
  }
  return hr;
}

HRESULT CAppDiscussSidebarLogic::OnMemberMenu(DWORD memberUin) {
  // Zero is turned away here without a log line, before the discussion id is looked up.
  if (memberUin == 0) return E_INVALIDARG;
  const DWORD discussId = GetChatFrameDiscussId(Identity());
  // The menu acts on a member of this discussion only.
  if (!IsDiscussMember(discussId, memberUin)) {
    KW_LOG_FORMAT(u"CAppDiscussSidebarLogic::OnMemberMenu", LogLevel::Info, LogTag::Tessel,
                  u"uin %lu is no member of discussion %lu", memberUin, discussId);
    return E_INVALIDARG;
  }
  ShowDiscussMemberMenu(discussId, memberUin);
  return S_OK;
}

HRESULT CAppDiscussSidebarLogic::OnMemberDbClick(DWORD memberUin) {
  // The id is read before the checks because the refusal's log line names it too.
  const DWORD discussId = GetChatFrameDiscussId(Identity());
  // No temporary chat with nobody, with oneself, or with someone outside this discussion.
  if (memberUin == 0 || memberUin == Util::Contact::GetSelfUin() || !IsDiscussMember(discussId, memberUin)) {
    KW_LOG_FORMAT(u"CAppDiscussSidebarLogic::OnMemberDbClick", LogLevel::Info, LogTag::Tessel,
                  u"no temporary chat with uin %lu from discussion %lu", memberUin, discussId);
    return E_INVALIDARG;
  }
  // The request record tells the chat session where the chat comes from: the discussion's id, the
  // session type, the service type and the member list as source.
  kw::ComPtr<IKwData> request;
  if (!Util::Data::CreateKwData(request.put()) || !request) return E_OUTOFMEMORY;
  request->SetDWord(TempSessionRequest::dwConfUin, discussId);
  request->SetByte(TempSessionRequest::cTempSessionType, TempSessionRequest::kTempSessionDiscuss);
  request->SetByte(TempSessionRequest::cServiceType, TempSessionRequest::kServiceType);
  request->SetByte(TempSessionRequest::cCFSource, TempSessionRequest::kSourceDiscussMemberList);
  // The session is opened for the member; the discussion appears only inside the request.
  Util::ChatSession::OpenContactChatSession(memberUin, request.get());
  return S_OK;
}
