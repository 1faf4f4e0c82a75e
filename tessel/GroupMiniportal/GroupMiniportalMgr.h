// CGroupMiniportalMgr: the group home page behind the chat window's side bar. A platform service
// (IGroupMiniportalMgr): it loads the page into the side bar's web element with its cookies, puts
// the group memo into the page, and keeps each group's status and size of the home-page area in the
// per-account storage. It owns the home-page package (CGroupMiniportalFileCenter) and turns the
// home-page push (group operation type 6) into a refresh event while the group's chat is open.
#pragma once

#include "Frame/Module.h"
#include "Frame/SinkAdapters.h"
#include "GroupMiniportal/GroupMiniportalFileCenter.h"
#include "Include/IGroupMiniportalMgr.h"
#include "kw/core/PlatformComponent.h"

inline constexpr CLSID CLSID_GroupMiniportalMgr = "{E6EF41A3-1A82-4C84-896C-F3BF23C163D3}"_guid;

class CGroupMiniportalMgr : public CModuleObject<IGroupMiniportalMgr, IPlatformComponentEx> {
 public:
  // IGroupMiniportalMgr
  HRESULT UpdateWebFile() override;
  HRESULT RefreshMiniportalMemo(DWORD groupUin, IVuWebBrowser* web) override;
  HRESULT RefreshMiniportalPage(DWORD groupUin, IVuWebBrowser* web) override;
  HRESULT RefreshMiniportalPageOPIE(DWORD groupUin, IUnknown* web) override;
  HRESULT SetMiniportalStatus(DWORD groupUin, int status, DWORD time) override;
  HRESULT UpdateMiniportalStatus(DWORD groupUin, int status, DWORD time) override;
  HRESULT GetMiniportalStatus(DWORD groupUin, int* status, DWORD* time) override;
  HRESULT SetMiniportalSize(DWORD groupUin, int first, int second, DWORD time) override;
  HRESULT GetMiniportalSize(DWORD groupUin, int* first, int* second, DWORD* time) override;

  // IPlatformComponentEx
  HRESULT Connect() override;
  HRESULT Disconnect() override;
  HRESULT GetSink(REFIID riid, DWORD reserved1, DWORD reserved2, IUnknown** ppSink) override;

  HRESULT OnSysDataCome(WORD command, IKwData* routeData, IKwBuffer* packet);

  // The page cookies for pageUrl, through the element's cookie interface or, without an element,
  // the process's cookie store.
  static BOOL SetMiniportalCookie(IUnknown* element, const CKwStringW& pageUrl);
  // The group's settings record (made when missing); FALSE, out untouched, without one.
  static BOOL OpenMiniportalSettings(DWORD groupUin, IKwData** out);

 private:
  // The "file:///" address of the valid page file; FALSE when there is none.
  BOOL GetPageBase(CKwStringW& base);

  CSinkHolder<CKwSYSReceiverExt<CGroupMiniportalMgr>> m_sysReceiver{this};
  CGroupMiniportalFileCenter m_fileCenter;
};
