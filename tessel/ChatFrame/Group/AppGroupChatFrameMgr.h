// CAppGroupChatFrameMgr: the component through which the host's chat-frame framework gets the
// session and the view of group, campus-group and discussion chat windows (its factory sink), and
// decides how an incoming group or discussion message behaves (its route filter). It also closes
// a group's chat session when the group service reports group event 2.
#pragma once

#include "ChatFrame/Group/KwMsgRouteFilter.h"
#include "Frame/PlatformComponentStub.h"
#include "Frame/SinkAdapters.h"
#include "kw/core/PlatformComponent.h"

inline constexpr CLSID CLSID_AppGroupChatFrameMgr = "{E332DF67-94D9-40A1-9E74-C955EB4F9ED3}"_guid;

struct IAppGroupChatFrameMgr : IDispatch {
  KW_INTERFACE(IDispatch, "{AA9B8BA8-A0FF-4E31-A5DE-E1448039CBA7}");
};

// The parts of each kind of chat window, created by id (CreatePlatformObject with the same GUID as
// class and interface).
namespace AppChatFrameIds {
inline constexpr GUID GroupSession = "{05D5EABE-F0BE-4115-862C-F8156FDAEEF7}"_guid;
inline constexpr GUID DiscussSession = "{B6214A7F-5642-44FF-91CC-54326A5EA1B1}"_guid;
inline constexpr GUID GroupView = "{EEBE1BAE-310C-4DAD-A1B7-05AF80668DE6}"_guid;
inline constexpr GUID DiscussView = "{2395498F-AEB9-408B-90BA-CCF25182B62A}"_guid;
inline constexpr GUID GroupPanelLogic = "{87518BFE-9436-4F7B-ACB0-05E80B50215D}"_guid;
inline constexpr GUID CampusPanelLogic = "{4F0992D0-801E-4FE7-BEE1-BA65A5906F57}"_guid;
inline constexpr GUID DiscussPanelLogic = "{6868039D-6B94-4F49-B49E-0DA1D239A2F5}"_guid;
}  // namespace AppChatFrameIds

class CAppGroupChatFrameMgr
    : public CPlatformComponentStub<IAppGroupChatFrameMgr, IPlatformComponentEx, IProvideClassInfo> {
 public:
  CAppGroupChatFrameMgr();
  ~CAppGroupChatFrameMgr() override;

  // IPlatformComponentEx
  HRESULT GetSink(REFIID riid, DWORD reserved1, DWORD reserved2, IUnknown** ppSink) override;

  // Factory handlers.
  HRESULT CreateChatSession(IUnknown* chatFrameType, DWORD param, IUnknown** session);
  HRESULT CreateChatView(IUnknown* chatFrameType, DWORD param, IUnknown** view);
  // Route filter handler: the behaviour rules of one flag.
  HRESULT QueryMsgBehavior(LPCWSTR route, LPCWSTR subtype, LPCWSTR key, LPCWSTR flagName, BOOL* decided,
                           IKwData* routeData);
  // Group event handler.
  HRESULT OnGroupEvent(DWORD eventId, DWORD groupUin, IKwData* data);

 private:
  CSinkHolder<CAppChatFrameComponetFactoryExt<CAppGroupChatFrameMgr>> m_factory{this};
  CSinkHolder<CKwMsgRouteFilter<CAppGroupChatFrameMgr>> m_routeFilter{this};
  CSinkHolder<CKwGroupEventExt<CAppGroupChatFrameMgr>> m_groupEvent{this};
};
