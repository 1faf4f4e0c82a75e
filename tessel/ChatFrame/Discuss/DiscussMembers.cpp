/*
 * Asks the host's discussion service whether an account belongs to a discussion.
 */
#include "ChatFrame/Discuss/DiscussMembers.h"

#include "Frame/PlatformCore.h"
#include "kw/basalt/DiscussService.h"

BOOL IsDiscussMember(DWORD discussId, DWORD uin) {
  if (discussId == 0 || uin == 0) return FALSE;
  kw::ComPtr<IKwDiscussService> service;
  kw::ComPtr<IKwDiscuss> discuss;
  if (!GetPlatformService(IKwDiscussService::iid, service.put()) || !service) return FALSE;
  if (FAILED(service->GetDiscuss(discussId, discuss.put())) || !discuss) return FALSE;
  BOOL member = FALSE;
  // The answer counts only if the call itself succeeded, so a failed query reads as "not a
  // member".
  return SUCCEEDED(discuss->IsMember(uin, &member)) && member;
}
