// CGroupConfigFrame: the group settings window of one group, with the pages group information,
// members, my group card and message settings, and the buttons OK, Cancel and Apply. Its manager
// (CGroupConfigFrameMgr) makes it, keeps it while it is open and hands it the group's events.
#pragma once

#include <map>
#include <vector>

#include "Frame/Module.h"
#include "Frame/SinkAdapters.h"
#include "Include/IGroupConfigFrame.h"
#include "kw/com/ComPtr.h"
#include "kw/plinth/KwString.h"
#include "kw/trellis/GroupMemMenuHelper.h"
#include "kw/rbutil/SelectContactSink.h"
#include "kw/vu/VuElement.h"
#include "kw/vu/VuIE.h"
#include "kw/vu/VuFormKinds.h"
#include "kw/vu/VuKinds.h"
#include "kw/vu/VuLookupKinds.h"

inline constexpr CLSID CLSID_GroupConfigFrame = "{5BB2B06B-13AB-41D3-B0E7-1EE21501A826}"_guid;

struct IKwGroup;

class CGroupConfigFrame
    : public CModuleObject<IGroupConfigFrame, IVuEventListener, IKwIUnknownSort, ISCSink, IProvideClassInfo> {
 public:
  // Request states of the three data requests.
  enum : DWORD { kStatePending = 1, kStateSucceeded = 2, kStateFailed = 3 };

  CGroupConfigFrame();
  ~CGroupConfigFrame() override;
  HRESULT FinalConstruct() override;

  // IGroupConfigFrame
  HRESULT Create(IKwData* request, IGroupConfigFrameMgr* manager) override;
  HRESULT ShowPage(IKwData* request) override;
  HRESULT OnGroupEvent(DWORD eventId, DWORD groupUin, IKwData* data) override;

  // IVuEventListener: the dispatcher of every element event the window listens to.
  HRESULT OnVuEvent(DWORD eventId, IUnknown* element, IKwData* param) override;

  // IKwIUnknownSort: the member list's comparator.
  HRESULT Compare(IUnknown* first, IUnknown* second, BOOL* after) override;

  // ISCSink
  HRESULT OnInitFrame(IUnknown*) override { return S_OK; }
  HRESULT OnSetEvent(DWORD) override { return S_OK; }
  HRESULT OnSetData(IKwData* data) override;

  // Pages and buttons.
  void SwitchPage();
  void EnableApply(BOOL enable);
  void SetWindowTitle(const CKwStringW& name);
  void RefreshGroupName();
  void FillMsgSettings();
  HRESULT UpdateGroupInfo();
  // A save's reply refills only the edits it saved, so a request still in flight keeps its edit.
  enum class BasicFill { All, Info, Remark };
  void UpdateGroupBasicInfo(BasicFill what = BasicFill::All);
  // Any edit not yet saved, the remark's included: another request's failure keeps Apply available.
  bool ChangesPending() const {
    return m_basicInfoChangeCount || m_joinOptionChangeCount || m_msgOptionChangeCount || m_cardChangeCount ||
           m_memberChangeCount || m_remarkChangeCount;
  }
  void UpdateGroupCard();
  void SaveGroupCard();
  void OnOK();
  void ApplySettings();
  BOOL CheckGroupName();
  void PostClose();
  void CloseIfPending();
  void ShowRemarkFailBox();
  static BOOL MakeTextBuffer(IKwBuffer** out, const char16_t* text);
  static BOOL CreateMessageBoxExObject(IUnknown** out);

  // Replies.
  HRESULT OnBasicInfoReply(DWORD result, DWORD groupUin, IKwData* data);
  HRESULT OnMemberListReply(DWORD result, DWORD groupUin, IKwData* data);
  HRESULT OnSelfCardReply(DWORD result, DWORD groupUin, DWORD uin, IKwData* data);
  HRESULT OnCardMsgReply(DWORD result, DWORD groupUin, IKwData* data);
  HRESULT OnMemberChangeReply(DWORD result, DWORD groupUin, IKwData* data);
  HRESULT OnMsgTypeReply(DWORD result, DWORD groupUin, IKwData* data);
  HRESULT OnTimer(DWORD id);

  // Member list: the type-ahead search and selecting a member by uin.
  BOOL FindMemberByTypedText(const CKwStringW& text);
  void ActivateGroupMemItemByUin(DWORD uin);

  // Members page.
  void UpdateGroupMemInfo();
  HRESULT OnIdle(DWORD id);
  void AddMembers();
  void RemoveSelectedMembers();
  void ShowMemberMenu();
  void ChatWithSelectedMember();
  void ChatWithMember();
  void GetSelectedMemberUins(std::vector<DWORD>& uins);
  void GetFriendMemberUins(std::vector<DWORD>& uins);
  void RefreshPages();

  // Member roles and the member buttons.
  void SetOrCancelManager();
  HRESULT OnManagerReply(DWORD result, DWORD groupUin, IKwData* data);
  void UpdateMemberButtons();
  void RefreshMemberButtons();
  void SetMemberRoleIcon(DWORD uin, const CKwStringW& iconFile, int flag);

  // Saving.
  void SaveBasicAndConfigInfo();
  void SaveMemberChanges();
  HRESULT OnBaseSetReply(DWORD result, DWORD groupUin, IKwData* reply);
  HRESULT OnRemarkReply(LONG result, DWORD key, IKwData* reply);
  static DWORD ReceiveTypeOfRadio(int value);
  static int RadioOfReceiveType(DWORD type);

  // The campus card area's events: its page, and the links of its web element.
  HRESULT OnCardInfoIEUpdate(DWORD groupUin, DWORD uin, IKwData* data);
  HRESULT UpdateCampusCardIEView();
  void InitCampusCardArea();
  void TakeCampusCardFile(const CKwStringW& file);
  HRESULT OnBeforeNavigate2(IDispatch* browser, VARIANT* url, VARIANT* flags, VARIANT* targetFrameName,
                            VARIANT* postData, VARIANT_BOOL* cancel);

  // What tests read.
  IKwWebBrowserEvents* WebBrowserEvents() { return m_webEvents.GetInterface(); }
  DWORD GroupUin() const { return m_groupUin; }
  int Mode() const { return m_mode; }
  static bool KnownMode(int mode) {
    return mode == GroupConfigFrameRequest::kModeNormal || mode == GroupConfigFrameRequest::kModeAddGroup;
  }
  int Page() const { return m_page; }
  DWORD GroupInfoState() const { return m_groupInfoState; }
  DWORD MemberListState() const { return m_memberListState; }
  DWORD SelfCardState() const { return m_selfCardState; }
  BOOL IsOwner() const { return m_isOwner; }
  BOOL IsManager() const { return m_isManager; }
  DWORD MemberChangeCount() const { return m_memberChangeCount; }
  DWORD BasicInfoChangeCount() const { return m_basicInfoChangeCount; }
  DWORD RemarkChangeCount() const { return m_remarkChangeCount; }
  DWORD CardChangeCount() const { return m_cardChangeCount; }
  DWORD MsgOptionChangeCount() const { return m_msgOptionChangeCount; }
  DWORD JoinOptionChangeCount() const { return m_joinOptionChangeCount; }
  DWORD MemoChanged() const { return m_memoChanged; }
  DWORD FingerMemoChanged() const { return m_fingerMemoChanged; }
  const std::vector<DWORD>& PendingAdditions() const { return m_pendingAdditions; }
  const std::vector<DWORD>& PendingRemovals() const { return m_pendingRemovals; }
  BYTE CloseAfterSave() const { return m_closeAfterSave; }
  IVuFrame* Frame() const { return m_frame.get(); }
  const CKwStringW& CampusCardFile() const { return m_campusCardFile; }

 private:
  struct SaveReplyTexts {
    LPCWSTR timeout;
    LPCWSTR refusalCaption;
    LPCWSTR failure;
  };

  void InitElements();
  void RequestGroupData();
  void Listen(IUnknown* element, DWORD eventId);
  void OnFrameClose(IKwData* param);
  void OnWindowDestroyed();
  void OnClick(IUnknown* element);
  void OnChange(DWORD eventId, IUnknown* element);
  void OnMemberListKey(IKwData* param);
  void RefreshMemberName(DWORD uin);
  void SelectTab(int page);
  void FocusCardName();
  void UpdateLevelDisplay(IVuImage* icon, IVuLabel* text, IVuLabel* prompt);
  void ApplyRoleRules();
  void FillAddGroupMode();
  void CreateHeadImage();
  void OpenGroupLevelPage();
  // The class setting page of "stSetClass": signed from our own template, or the campus page.
  void OpenGroupClassPage();
  HRESULT OnSaveReply(DWORD result, IKwData* data, const SaveReplyTexts& texts);
  struct MemberRow {
    DWORD uin = 0;
    CKwStringW name, account, gender, head, roleIcon, date;
    int flag = 0;
    INT64 rawTime = 0;
    bool hasRoleIcon = false;
  };
  void AppendMemberRow(const MemberRow& row);
  BOOL SetCellImage(long row, long column, const CKwStringW& file, bool flag);
  void ShowManagerLimitBox();
  void ShowEmptyNameTip();
  bool IsPendingAddition(DWORD uin) const;
  int MessageBox(LPCWSTR text, LPCWSTR caption, UINT style);
  kw::ComPtr<IKwGroup> GetGroup() const;
  void ReleaseElements();

  DWORD m_groupUin = 0;
  int m_mode = 0;
  int m_page = 0;
  DWORD m_memUinToSelect = 0;
  kw::ComPtr<IKwData> m_request;
  kw::ComPtr<IGroupConfigFrameMgr> m_manager;
  kw::ComPtr<IUnknown> m_hostObject;

  // Elements (null when the markup lacks them).
  kw::ComPtr<IVuFrame> m_frame;
  kw::ComPtr<IVuElement> m_cardPage, m_memberPage, m_configPage;
  // A campus group's own card page takes the card container's place on page 3.
  kw::ComPtr<IVuElement> m_campusCardPage;
  kw::ComPtr<IVuWebBrowser> m_campusCardWeb;
  kw::ComPtr<IVuPanel> m_stack;
  kw::ComPtr<IVuImage> m_groupHeadPlace;
  kw::ComPtr<IVuHeadImage> m_headImage;
  kw::ComPtr<IVuButton> m_btnInfo, m_btnMem, m_btnCard, m_btnConfig, m_btnOK, m_btnCancel, m_btnApply;
  kw::ComPtr<IVuVisualElement> m_infoPage;
  kw::ComPtr<IVuButton> m_btnCustomHead;
  kw::ComPtr<IVuEditCtrl> m_edtNum, m_edtName, m_edtRemark, m_edtCreator, m_edtClass, m_edtMemo, m_edtFinger;
  kw::ComPtr<IVuLabel> m_stSetClass, m_stGroupLevel, m_stLevelPrompt;
  kw::ComPtr<IVuImage> m_imgLevel;
  kw::ComPtr<IVuListCtrl> m_memList;
  kw::ComPtr<IVuElement> m_loadingMem;
  kw::ComPtr<IVuPanel> m_memMgrPanel, m_stackPanel;
  kw::ComPtr<IVuButton> m_btnSetMem, m_btnDelMem, m_btnSetMgr;
  kw::ComPtr<IVuEditCtrl> m_edtCardName, m_edtCardTel, m_edtCardMail, m_edtCardMemo;
  kw::ComPtr<IVuComboBox> m_comGender;
  kw::ComPtr<IVuCheckButton> m_checkAllowEdit;
  kw::ComPtr<IVuVisualElement> m_msgSetFrame, m_idValidateFrame;
  kw::ComPtr<IVuRadioGroup> m_radioMsg, m_radioCheck;
  kw::ComPtr<IVuCheckButton> m_chkSaveToServer;

  // Replies and callbacks.
  CSinkHolder<CKwGroupSink<CGroupConfigFrame>> m_basicInfoSink{this};
  CSinkHolder<CKwGroupSink<CGroupConfigFrame>> m_memberListSink{this};
  CSinkHolder<CKwGroupSink<CGroupConfigFrame>> m_cardSetSink{this};
  CSinkHolder<CKwGroupSink<CGroupConfigFrame>> m_managerSink{this};
  CSinkHolder<CKwGroupSink<CGroupConfigFrame>> m_memberChangeSink{this};
  CSinkHolder<CKwGroupSink<CGroupConfigFrame>> m_basicSetSink{this};
  CSinkHolder<CKwGroupSink<CGroupConfigFrame>> m_msgTypeSink{this};
  CSinkHolder<CKwGroupUserSink<CGroupConfigFrame>> m_selfCardSink{this};
  CSinkHolder<CKwIdleCallback<CGroupConfigFrame>> m_idle{this};
  CSinkHolder<CKwCallbackKey<CGroupConfigFrame>> m_remarkSink{this};
  CSinkHolder<CKwTimerCallback<CGroupConfigFrame>> m_timer{this};
  CSinkHolder<CKwCampusGroupUserInfoEvt<CGroupConfigFrame>> m_campusUserInfo{this};
  bool m_campusRegistered = false;
  CSinkHolder<CKwWebBrowserEvents<CGroupConfigFrame>> m_webEvents{this};
  // The browser of the campus card area's web element (null without the area).
  kw::ComPtr<IUnknown> m_campusCardBrowser;
  CKwStringW m_campusCardFile;  // our private copy of the card page, deleted with the window
  CKwStringW m_campusCardUrl;   // what the web element was sent to

  DWORD m_groupInfoState = kStatePending;
  DWORD m_memberListState = kStatePending;
  DWORD m_selfCardState = 0;

  DWORD m_basicInfoChangeCount = 0;
  DWORD m_memoChanged = 0;
  DWORD m_fingerMemoChanged = 0;
  DWORD m_remarkChangeCount = 0;
  DWORD m_cardChangeCount = 0;
  DWORD m_msgOptionChangeCount = 0;
  DWORD m_joinOptionChangeCount = 0;
  DWORD m_memberChangeCount = 0;
  bool m_allowEditToggled = false;  // the user touched "checkbtnAllowEdit" since the last fill
  bool m_allowEditKnown = false;    // the member record held "cGroupMemIdentity"

  BYTE m_closeAfterSave = 0;
  bool m_pageShown = false;
  BOOL m_isManager = FALSE;
  BOOL m_isOwner = FALSE;
  DWORD m_memberChangeTextSelector = 1;
  CKwStringW m_typeAhead;

  // Members page.
  BYTE m_membersLoaded = 0;
  DWORD m_currentMember = 0;
  std::map<DWORD, DWORD> m_relatedUins;
  std::vector<DWORD> m_pendingAdditions;
  std::vector<DWORD> m_pendingRemovals;
  std::map<DWORD, DWORD> m_addedUins;
  CGroupMemMenuHelper m_memberMenu;
  BOOL m_remarkPending = FALSE;
};

// Opens the group level explanation page in the client's browser (also the head chooser's link).
HRESULT OpenLearnGroupLevelPage();
