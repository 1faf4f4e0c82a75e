// CCustomGroupHeadWndMgr: the custom group head chooser windows, one per group, and the head change
// a window asks for: sent to the server through the host's head change service, the window waiting
// until the result closes it or shows why it did not.
#pragma once

#include <map>

#include "Frame/GroupWndMgr.h"
#include "Frame/SinkAdapters.h"
#include "Include/ICustomGroupHeadWndLogic.h"
#include "Include/ICustomGroupHeadWndMgr.h"

inline constexpr CLSID CLSID_CustomGroupHeadWndMgr = "{2982C88F-F9CC-4485-BEB6-4B59A8F74D54}"_guid;

class CCustomGroupHeadWndMgr
    : public CGroupWndMgrBase<CCustomGroupHeadWndMgr, ICustomGroupHeadWndMgr, ICustomGroupHeadWndLogic> {
 public:
  CCustomGroupHeadWndMgr();
  ~CCustomGroupHeadWndMgr() override;

  // ICustomGroupHeadWndMgr
  HRESULT ShowWnd(DWORD dwGroupUin, IVuFrame* parent) override;
  HRESULT ChangeHead(DWORD dwGroupUin, IKwData* head) override;

  HRESULT ForwardGroupEvent(ICustomGroupHeadWndLogic* wnd, DWORD eventId, DWORD groupUin, IKwData* data);
  // A new CCustomGroupHeadWndLogic, made by its creator in the object map.
  static HRESULT MakeDefaultWindow(ICustomGroupHeadWndLogic** out);

  HRESULT OnChangeHeadResult(LONG result, DWORD key, IKwData* data);

 private:
  void ShowNetTimeoutBox(ICustomGroupHeadWndLogic* wnd);

  CSinkHolder<CKwCallbackKey<CCustomGroupHeadWndMgr>> m_customImageSink{this};
  CSinkHolder<CKwCallbackKey<CCustomGroupHeadWndMgr>> m_sysHeadSink{this};
  // The changes waiting for their result, by group: whether the group used system head 4 when
  // its change was asked. Kept per group, so that a second group's change started meanwhile
  // neither takes the first one's result nor loses its own.
  std::map<DWORD, BOOL> m_pending;
};
