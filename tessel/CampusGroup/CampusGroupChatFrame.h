// The campus group chat window's three variations of the group chat window: the frame type that
// marks a chat as a campus chat, the panel logic (campus minimum sizes, campus profile logic) and
// the profile logic (campus title). Each wraps the group object of the same kind.
#pragma once

#include "Frame/VuDelegatingBase.h"
#include "Include/CampusGroupChatFrame.h"
#include "kw/chatframe/ChatFramePanel.h"
#include "kw/chatframe/ChatFrameType.h"
#include "kw/chatframe/SubLogics.h"

inline constexpr CLSID CLSID_AppCampusGroupProfileCtrlLogic = "{7854AFD1-1625-46AE-AF3F-7A6241D871CF}"_guid;

// The campus profile logic's own id.
struct IAppCampusGroupProfileCtrlLogic : IAppGroupProfileCtrlLogic {
  KW_INTERFACE(IAppGroupProfileCtrlLogic, "{08B63059-EB8D-47A7-8C79-699BF9BD6393}");
};

// The host's group type, with the campus type GUID set at construction.
class CCampusGroupChatFrameType
    : public CVuDelegatingBase<IRbGroupChatFrameType, IRbCampusGroupChatFrameType, IProvideClassInfo> {
 public:
  CCampusGroupChatFrameType();
};

class CAppCampusGroupChatFramePanelLogic
    : public CVuDelegatingBase<IAppChatFramePanelLogic, IAppCampusGroupChatFramePanelLogic, IProvideClassInfo> {
 public:
  CAppCampusGroupChatFramePanelLogic();

  HRESULT AttachLogic(IUnknown* subCtrl) override;
  HRESULT GetMinSize(BOOL withSidebar, SIZE* size) override;
};

class CAppCampusGroupProfileCtrlLogic
    : public CVuDelegatingBase<IAppGroupProfileCtrlLogic, IAppCampusGroupProfileCtrlLogic, IProvideClassInfo> {
 public:
  CAppCampusGroupProfileCtrlLogic();

  HRESULT GetGroupTitle(BSTR* title) override;
};
