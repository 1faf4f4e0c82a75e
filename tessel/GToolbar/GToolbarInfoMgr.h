// CGToolbarInfoMgr: the group tool bar's configuration (service IGToolbarInfoMgr).
//
// It reads the tool bar document (common server configuration item 7, 5) into button records with
// their menu items and the two default button lists (ordinary and campus groups), parsing lazily
// and again on each update of the item. Each group's own list, which the server decides through
// command 2 / 0x24, lives with its time stamp in the per-account store node "GroupToolbar" under
// "cfg_<locale>_<uin>" and "ts_<locale>_<uin>"; it is asked for at most once per online period of
// the own account (or again on a refresh). A reply changes only a group asked for in the current
// period. The icon center finds or downloads every button's and menu item's icon while parsing.
#pragma once

#include <map>
#include <set>

#include "Frame/Module.h"
#include "Frame/SinkAdapters.h"
#include "Frame/SinkHolder.h"
#include "GToolbar/GToolbarIconCenter.h"
#include "Include/IGToolbarInfoMgr.h"
#include "kw/com/ComPtr.h"
#include "kw/core/PlatformComponent.h"

inline constexpr CLSID CLSID_GToolbarInfoMgr = "{1452EB19-4053-4A12-BDFF-178AD86E01F4}"_guid;

class CGToolbarInfoMgr : public CModuleObject<IGToolbarInfoMgr, IPlatformComponent, IProvideClassInfo> {
 public:
  CGToolbarInfoMgr();
  ~CGToolbarInfoMgr() override;

  // IGToolbarInfoMgr
  HRESULT GetGToolbarData(DWORD dwGroupUin, BOOL bDefaultOnly, IKwArray** ppList) override;
  HRESULT GetButtonData(WORD wId, IKwData** ppButton, BOOL bCheckIcon) override;
  HRESULT GetMenuData(WORD wBtnId, IKwArray** ppItems) override;
  HRESULT UpdateToolbarInfo(DWORD dwGroupUin) override;
  HRESULT RefreshToolbarInfo(DWORD dwGroupUin) override;

  // IPlatformComponent
  HRESULT Connect() override { return S_OK; }
  HRESULT Disconnect() override { return S_OK; }

  // Handlers.
  HRESULT OnConfigUpdate(WORD wType, DWORD dwSubType, DWORD dwKind);
  HRESULT OnRecvReply(IKwData* reply, IKwData* request);
  HRESULT OnTimeOut(IKwData* request);
  HRESULT OnContactIMStatusEvt(DWORD dwType, DWORD dwUin, IKwData* data);

  // Inner operations.
  BOOL ReadConfigFile(IKwBuffer** out);
  BOOL ParseXmlConfigData();
  BOOL ParseButtonXmlConfigData(IKwData* dataElement);
  BOOL ParseMenuXmlConfigData(WORD wBtnId, IKwArray* items);
  BOOL ParseDefaultGToolbarXmlConfigData(IKwData* dataElement, BOOL bCampusGroup);
  BOOL GetDefaultGToolbarData(IKwArray** ppList, BOOL bCampusGroup);
  static BOOL EnsureGuid(IKwData* record);
  BOOL GetCustomGToolbarData(DWORD dwGroupUin, IKwArray** out);
  // With pdwTimeStamp, the list's time stamp is written in the same store write.
  BOOL SetCustomGToolbarData(DWORD dwGroupUin, IKwArray* list, const DWORD* pdwTimeStamp = nullptr);
  BOOL RemoveCustomGToolbarData(DWORD dwGroupUin);
  DWORD GetToolbarCfgTimeStamp(DWORD dwGroupUin);
  BOOL SetToolbarCfgTimeStamp(DWORD dwGroupUin, DWORD dwTimeStamp);

  CGToolbarIconCenter& IconCenter() { return m_iconCenter; }

 private:
  std::map<WORD, kw::ComPtr<IKwData>> m_buttons;
  kw::ComPtr<IKwArray> m_defaultList;
  kw::ComPtr<IKwArray> m_campusDefaultList;
  std::set<DWORD> m_requested;
  CGToolbarIconCenter m_iconCenter;
  CSinkHolder<CKwNetSendSink<CGToolbarInfoMgr>> m_netSendSink{this};
  CSinkHolder<CKwCommonServerConfigMgrExt<CGToolbarInfoMgr>> m_configSink{this};
  CSinkHolder<CKwContactIMStatusEvtExt<CGToolbarInfoMgr>> m_statusSink{this};
};
