// CGroupSettingMenuAdvisor: the drop-down menu of a group chat window's "GroupSetting" tool bar
// button: the group settings pages, refreshing the group's information, the card, the group head,
// the message-setting and view-setting submenus, member management, the development pages and
// leaving or dismissing the group. One variant per role of the own account; the tool bar control
// keeps the one it chose for its window.
#pragma once

#include "ChatFrame/Group/Advisor/GroupMsgConfigMenuAdvisor.h"
#include "ChatFrame/Group/Advisor/GroupViewSettingMenuAdvisor.h"
#include "Frame/SinkAdapters.h"
#include "Frame/SinkHolder.h"
#include "Frame/VuEventListenerHelper.h"
#include "kw/com/Bstr.h"

#include <memory>

class CGroupSettingMenuAdvisor : public CMenuAdvisor {
 public:
  CGroupSettingMenuAdvisor();
  ~CGroupSettingMenuAdvisor() override;

  HRESULT BuildMenu(IVuMenu* menu) override { return BuildSettingMenu(menu); }

  virtual HRESULT BuildSettingMenu(IVuMenu* menu);
  virtual HRESULT AddMemberManagerItem(IVuMenu* menu) = 0;
  virtual HRESULT AddDevelopItems(IVuMenu* menu) = 0;
  virtual HRESULT AddLeaveItem(IVuMenu* menu) = 0;
  virtual HRESULT GetViewInfoText(BSTR* text) = 0;
  virtual DWORD GetVipPageWhere() = 0;
  virtual bool CanChangeGroupHead() = 0;

  HRESULT OnViewGroupInfo(IKwData* param);
  HRESULT OnUpdateGroupInfo(IKwData* param);
  HRESULT OnModifyCardInfo(IKwData* param);
  HRESULT OnChangeGroupHead(IKwData* param);
  HRESULT OnMemberManager(IKwData* param);
  HRESULT OnDevelopGroup(IKwData* param);
  HRESULT OnShiftGroup(IKwData* param);
  HRESULT OnDismissGroup(IKwData* param);
  HRESULT OnGroupEixt(IKwData* param);
  HRESULT OnExitGroupResult(DWORD result, DWORD groupUin, IKwData* data);

 protected:
  // Adds an item with a handler; E_FAIL when it cannot be made.
  HRESULT AddItem(IVuMenu* menu, const MenuItemRow& row, HRESULT (CGroupSettingMenuAdvisor::*handler)(IKwData*));
  // The group's grade type from its level flags.
  DWORD GradeType() const;
  // The rows the variants share.
  HRESULT AddMemberManagerRow(IVuMenu* menu);
  HRESULT AddHowToDevelopItem(IVuMenu* menu);
  HRESULT AddExitItem(IVuMenu* menu);

 private:
  void ShowConfigPage(int page);
  void ShowExitGroupFailed(const CKwStringW& groupName);

  CVuEventListenerHelper<CGroupSettingMenuAdvisor> m_vuEvents{this};
  CGroupMsgConfigMenuAdvisor m_msgConfigAdvisor;
  CGroupViewSettingMenuAdvisor m_viewSettingAdvisor;
  CSinkHolder<CKwGroupSink<CGroupSettingMenuAdvisor>> m_groupSink{this};
};

class CGroupOwnerSettingMenuAdvisor : public CGroupSettingMenuAdvisor {
 public:
  HRESULT AddMemberManagerItem(IVuMenu* menu) override;
  HRESULT AddDevelopItems(IVuMenu* menu) override;
  HRESULT AddLeaveItem(IVuMenu* menu) override;
  HRESULT GetViewInfoText(BSTR* text) override;
  DWORD GetVipPageWhere() override;
  bool CanChangeGroupHead() override { return true; }
};

class CGroupAdminSettingMenuAdvisor : public CGroupSettingMenuAdvisor {
 public:
  HRESULT AddMemberManagerItem(IVuMenu* menu) override;
  HRESULT AddDevelopItems(IVuMenu* menu) override;
  HRESULT AddLeaveItem(IVuMenu* menu) override;
  HRESULT GetViewInfoText(BSTR* text) override;
  DWORD GetVipPageWhere() override { return 541; }
  bool CanChangeGroupHead() override { return true; }
};

class CGroupMemberSettingMenuAdvisor : public CGroupSettingMenuAdvisor {
 public:
  HRESULT AddMemberManagerItem(IVuMenu*) override { return S_OK; }
  HRESULT AddDevelopItems(IVuMenu* menu) override;
  HRESULT AddLeaveItem(IVuMenu* menu) override;
  HRESULT GetViewInfoText(BSTR* text) override;
  DWORD GetVipPageWhere() override { return 541; }
  bool CanChangeGroupHead() override { return false; }
};

// The advisor for the own account's role in the group: null when the group list service is
// missing or refuses the group (the caller tries again on the next click).
std::unique_ptr<CGroupSettingMenuAdvisor> MakeGroupSettingMenuAdvisor(DWORD groupUin);
