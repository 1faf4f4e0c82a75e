// CAddGroupPanel: one group's add-group window and the whole join flow behind it. A group that
// admits anyone is joined at once; a group that wants a validated request first gets a validation
// key from the client, then the user types a message and sends both; a group that admits nobody,
// or one the user is already in, only gets a message box. The server's answers end in message
// boxes captioned "AddGroup", each closing the window.
#pragma once

#include "Frame/SinkAdapters.h"
#include "Frame/SinkHolder.h"
#include "Frame/VuEventListenerHelper.h"
#include "kw/com/ComPtr.h"
#include "kw/plinth/KwData.h"
#include "kw/plinth/KwString.h"
#include "kw/rbutil/Misc.h"
#include "kw/vu/VuKinds.h"
#include "kw/vu/VuLookupKinds.h"

class CAddGroupPanel {
 public:
  CAddGroupPanel();
  ~CAddGroupPanel();
  CAddGroupPanel(const CAddGroupPanel&) = delete;
  CAddGroupPanel& operator=(const CAddGroupPanel&) = delete;

  // Reads the record and shows what fits it: a box, a new window and its first request, or the
  // open window brought to the front. E_FAIL when the window cannot be made.
  HRESULT Show(IKwData* finger);

  // Replies.
  HRESULT OnJoinDirectReply(LONG result, DWORD key, IKwData* data);
  HRESULT OnJoinRequestReply(LONG result, DWORD key, IKwData* data);
  HRESULT OnValidateInfo(LONG result, IKwData* data);

  // Window events.
  HRESULT OnWindowDestroyed(IKwData* param);
  HRESULT OnClickGroupInfo(IKwData* param);
  HRESULT OnClickGroupOwner(IKwData* param);
  HRESULT OnClickSend(IKwData* param);
  HRESULT OnClickCancel(IKwData* param);
  HRESULT OnAuthorEditKey(IKwData* param);

 private:
  void ReadFingerInfo(IKwData* finger);
  bool IsAlreadyMember() const;
  HRESULT CreateWindow();
  HRESULT BindElements();
  void BindEvents();
  void SetTitleTexts();
  void SetPromptText(LPCWSTR bundleId);
  void SetPromptRawText(const CKwStringW& text);
  void LayoutValidatePart();
  void JoinDirectly();
  HRESULT RequestValidateInfo();
  HRESULT SendJoinRequest();
  HRESULT ShowResultBox(int kind, const CKwStringW& text);
  void ReleaseElements();

  // The ten elements bound from the window, and the box of an earlier "already a member" answer.
  kw::ComPtr<IVuHeadButton> m_groupHead;
  kw::ComPtr<IVuLinkItem> m_promptLinkItem;
  kw::ComPtr<IVuLinkItem> m_anotherValidateCode;
  kw::ComPtr<IVuRichText> m_groupInfoLine;
  kw::ComPtr<IVuRichText> m_groupOwnerLine;
  kw::ComPtr<IVuEditCtrl> m_authorEdit;
  kw::ComPtr<IVuRichText> m_serverPrompt;
  kw::ComPtr<IVuButton> m_sendBtn;
  kw::ComPtr<IVuVisualElement> m_authorArea;
  kw::ComPtr<IVuVisualElement> m_panelSeparator;
  kw::ComPtr<IRbMessageBoxEx> m_memberBox;

  CSinkHolder<CKwCallbackKey<CAddGroupPanel>> m_joinDirectCallback{this};
  CSinkHolder<CKwCallbackKey<CAddGroupPanel>> m_joinRequestCallback{this};
  CSinkHolder<CKwCallback<CAddGroupPanel>> m_validateCallback{this};
  CVuEventListenerHelper<CAddGroupPanel> m_vuEvents{this};

  kw::ComPtr<IKwBuffer> m_validationKey;

  CKwStringW m_strHeadFile;
  CKwStringW m_strGroupName;
  DWORD m_dwGroupLocalId = 0;
  DWORD m_dwGroupUin = 0;
  CKwStringW m_strGroupType;
  CKwStringW m_strGroupMemo;
  DWORD m_dwGroupClass = 0;
  DWORD m_dwGroupLevel = 0;
  DWORD m_dwOwnerUin = 0;
  CKwStringW m_strOwnerAccount;
  CKwStringW m_strOwnerNick;

  CKwStringW m_strJoinMsg;

  BYTE m_cJoinOption = 0;
  BYTE m_cFingerOption = 0;

  SIZE m_windowSize{};
  SIZE m_editSize{};
  SIZE m_areaSize{};

  kw::ComPtr<IVuFrame> m_window;
};
