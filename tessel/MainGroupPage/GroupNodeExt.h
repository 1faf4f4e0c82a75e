// CGroupNodeExt: the update flag on a group's node in the main panel's group list. The flag shows
// while the group has unread dynamic information, flashes once after each new one, carries the
// newest information as its tool tip; a click on it marks the information read and opens the
// group's page, node event 1 opens the group's level page.
#pragma once

#include <set>

#include "Frame/Module.h"
#include "Frame/SinkAdapters.h"
#include "Frame/SinkHolder.h"
#include "Include/IGroupDyncInfoMgr.h"
#include "kw/core/PlatformComponent.h"

class CGroupNodeExt : public CModuleObject<IPlatformComponentEx, IProvideClassInfo> {
 public:
  CGroupNodeExt() = default;
  ~CGroupNodeExt() override;

  // IPlatformComponentEx
  HRESULT Connect() override;
  HRESULT Disconnect() override;
  HRESULT GetSink(REFIID riid, DWORD reserved1, DWORD reserved2, IUnknown** ppSink) override;

  // Handlers.
  HRESULT OnGetGroupNodeProperties(REFGUID item, BSTR name, IKwData* node, IKwData** ppProperties);
  HRESULT OnGroupNodeUpdateFlagEvent(REFGUID item, DWORD eventType, IKwData* unused, IKwData* node);
  HRESULT OnGroupDyncInfoUpdate(DWORD dwGroupUin, DWORD unused);

 private:
  CSinkHolder<CVuElementExt<CGroupNodeExt>> m_nodeExt{this};
  CSinkHolder<CVuElementExt<CGroupNodeExt>> m_nodeEventExt{this};
  CSinkHolder<CGroupDyncEvt<CGroupNodeExt>> m_dyncEvt{this};
  std::set<DWORD> m_flashSet;  // groups whose next flag display flashes
};
