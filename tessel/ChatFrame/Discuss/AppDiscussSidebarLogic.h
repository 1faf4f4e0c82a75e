// CAppDiscussSidebarLogic: the logic of a discussion chat window's side bar, the discussion's
// member list. It decorates the host's discussion side-bar logic: the side bar asks the discussion
// for fresh data when it is built, a member's menu is the discussion member menu and a double
// click on a member opens a temporary chat with that member.
#pragma once

#include "Frame/VuDelegatingBase.h"
#include "kw/chatframe/DiscussLogics.h"

inline constexpr CLSID CLSID_AppDiscussSidebarLogic = "{9272BE74-060C-4C65-B8CC-868C7D835ADA}"_guid;

// The logic's own id, the one the discussion panel logic creates it by.
struct IDiscussSidebarLogic : IAppDiscussSideBarLogic {
  KW_INTERFACE(IAppDiscussSideBarLogic, "{9749CEB3-0BCB-4A04-94F0-9F5FFF2C69D2}");
};

// TempSessionRequest: what a temporary chat opened from a discussion says of its origin.
namespace TempSessionRequest {
inline constexpr const char16_t* dwConfUin = u"dwConfUin";                // DWORD: the discussion id
inline constexpr const char16_t* cTempSessionType = u"cTempSessionType";  // BYTE
inline constexpr const char16_t* cServiceType = u"cServiceType";          // BYTE
inline constexpr const char16_t* cCFSource = u"cCFSource";                // BYTE
inline constexpr BYTE kTempSessionDiscuss = 3;
inline constexpr BYTE kServiceType = 1;
inline constexpr BYTE kSourceDiscussMemberList = 2;
}  // namespace TempSessionRequest

class CAppDiscussSidebarLogic
    : public CVuDelegatingBase<IAppDiscussSideBarLogic, IDiscussSidebarLogic, IProvideClassInfo> {
 public:
  CAppDiscussSidebarLogic();

  // IAppChatFrameSideBarLogic
  HRESULT Create(IUnknown* parent, DWORD param) override;
  // IAppDiscussSideBarLogic
  HRESULT OnMemberMenu(DWORD memberUin) override;
  HRESULT OnMemberDbClick(DWORD memberUin) override;
};
