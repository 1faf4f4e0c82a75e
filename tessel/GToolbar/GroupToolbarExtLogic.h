// CGroupToolbarExtLogic: the group tool bar's extension element. It decorates the host's tool bar
// extension element and lets through only the extension buttons that the tool bar configuration
// enables for the group (SetEnableExtButton, before Create): every other extension of the point is
// switched off, and each item made for an enabled one carries the item data it was enabled with,
// so that the tool bar sorts it among the other buttons.
#pragma once

#include <map>

#include "Frame/VuDelegatingBase.h"
#include "kw/com/ComPtr.h"
#include "kw/vu/VuToolbarExtLogic.h"

inline constexpr CLSID CLSID_GroupToolbarExtLogic = "{EA279BD0-0227-4BA1-A601-730838F770BB}"_guid;

struct IGroupToolbarExtLogic : IVuToolbarExtLogic {
  KW_INTERFACE(IVuToolbarExtLogic, "{2C2A74E3-9268-4B5D-AB0F-04F198245D53}");
  virtual HRESULT SetEnableExtButton(REFGUID extId, IUnknown* pItemData) = 0;
};

class CGroupToolbarExtLogic
    : public CVuDelegatingBase<IVuToolbarExtLogic, IGroupToolbarExtLogic, IVuEventSource, IProvideClassInfo> {
 public:
  CGroupToolbarExtLogic() : CVuDelegatingBase(IVuToolbarExtLogic::iid) {}

  HRESULT Create(IVuElement* pParent, DWORD dwParam) override;
  HRESULT InternalCreateItem(IKwExtension* pExt, IUnknown* a2, IKwData* a3, IUnknown** ppItem) override;
  HRESULT SetEnableExtButton(REFGUID extId, IUnknown* pItemData) override;

 private:
  std::map<GUID, kw::ComPtr<IUnknown>> m_enabled;
};
