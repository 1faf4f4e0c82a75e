// CAppGroupProfileCtrlLogic: the logic of the profile area at the top of a group chat window. It
// decorates the host's group profile logic and adds the group level icon (kept current by group
// event 3; a click opens the group level page), a sign icon that an extension fills in (a click
// opens the extension's page and sends a usage report), the information page (the group settings
// window) and the group title from the group's level flag.
#pragma once

#include "Frame/SinkAdapters.h"
#include "Frame/SinkHolder.h"
#include "Frame/VuDelegatingBase.h"
#include "Frame/VuEventListenerHelper.h"
#include "kw/chatframe/SubLogics.h"
#include "kw/com/ComPtr.h"
#include "kw/vu/VuExtElement.h"
#include "kw/vu/VuKinds.h"

inline constexpr CLSID CLSID_AppGroupProfileCtrlLogic = "{ED04DBA4-1135-43AC-8C14-C0749D905EB3}"_guid;

// The logic's own id, the one the panel logic creates it by.
struct IGroupProfileCtrlLogic : IAppGroupProfileCtrlLogic {
  KW_INTERFACE(IAppGroupProfileCtrlLogic, "{43D2949F-B086-43AF-A331-67B6833A3CC0}");
};

// The extension that fills the sign icon, and the record its properties are made in.
inline constexpr GUID ELEMENTEXT_GroupProfileSign = "{9839804A-4E86-4C9A-B8E4-FEC6C33D803E}"_guid;
inline constexpr GUID ID_ProfileExtElement = "{9B6C475B-96A1-4C9C-9294-F8B1F3E5609F}"_guid;
inline constexpr GUID ID_ProfileExtProperties = "{2C3F29CA-F983-4897-A545-2221773BC5A6}"_guid;

namespace GroupProfileExt {
inline constexpr const char16_t* dwGroupId = u"dwGroupId";              // DWORD, given to the extension
inline constexpr const char16_t* pProperties = u"pProperties";          // IKwData, in the item
inline constexpr const char16_t* guidExtId = u"guidExtId";              // GUID, in the item
inline constexpr const char16_t* strType = u"strType";                  // text, in the item
inline constexpr const char16_t* strIconFilePath = u"strIconFilePath";  // texts of the properties
inline constexpr const char16_t* strToolTip = u"strToolTip";
inline constexpr const char16_t* strClickUrl = u"strClickUrl";
inline constexpr const char16_t* kTypeDefault = u"default";
}  // namespace GroupProfileExt

class CAppGroupProfileCtrlLogic
    : public CVuDelegatingBase<IAppGroupProfileCtrlLogic, IGroupProfileCtrlLogic, IProvideClassInfo> {
 public:
  CAppGroupProfileCtrlLogic();
  ~CAppGroupProfileCtrlLogic() override;

  // IAppChatFrameProfileCtrlLogic
  HRESULT Uninit() override;
  HRESULT InitProfile(IUnknown* profileRoot) override;
  HRESULT OpenInfoPage(BSTR text) override;
  // IAppGroupProfileCtrlLogic
  HRESULT GetGroupTitle(BSTR* title) override;

  HRESULT OnGroupEvent(DWORD eventId, DWORD groupUin, IKwData* data);
  HRESULT OnClickLevelIcon(DWORD eventId, IUnknown* element, IKwData* param);
  HRESULT OnClickProfileSignIcon(DWORD eventId, IUnknown* element, IKwData* param);
  HRESULT OnProfileExtItem(IKwData* item);

 private:
  HRESULT UpdateLevelIcon();
  void CreateProfileExtElement();
  DWORD GetGroupUin();

  // Members go in reverse order: the extension element, sign icon and second container first, the
  // level icon and first container after the listeners are gone.
  kw::ComPtr<IVuPanel> m_firstContainer;
  kw::ComPtr<IVuImage> m_levelIcon;
  CVuEventListenerHelper<CAppGroupProfileCtrlLogic> m_vuEvents{this};
  CSinkHolder<CKwGroupEventExt<CAppGroupProfileCtrlLogic>> m_groupEvent{this};
  kw::ComPtr<IVuPanel> m_secondContainer;
  kw::ComPtr<IVuImage> m_signIcon;
  kw::ComPtr<IVuExtElement> m_profileExt;
  bool m_bGroupEventRegistered = false;
};
