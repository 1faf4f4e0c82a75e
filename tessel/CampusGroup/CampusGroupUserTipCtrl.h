// CKwCampusGroupUserTipCtrl: the campus section of a campus member's contact tip: up to five lines
// of icon and text from the member's campus titles, album lines with a strip of the member's cached
// album photos, each text and photo opening its page. It rebuilds itself whenever the member's
// information or one of the member's album photos arrives.
#pragma once

#include <map>

#include "Frame/SinkAdapters.h"
#include "Frame/SinkHolder.h"
#include "Frame/VuDelegatingBase.h"
#include "Frame/VuEventListenerHelper.h"
#include "Include/ICampusGroupUserTipCtrl.h"
#include "kw/plinth/KwString.h"
#include "kw/vu/VuDesiredSize.h"
#include "kw/vu/VuKinds.h"

class CKwCampusGroupUserTipCtrl
    : public CVuDelegatingBase<IVuElement, ICampusGroupUserTipCtrl, IVuElementSecond, IVuElementThird,
                               IVuEventSource, IVuDesiredSize, IProvideClassInfo> {
 public:
  CKwCampusGroupUserTipCtrl();

  HRESULT FinalConstruct() override;
  void FinalRelease() override;

  HRESULT Create(IVuElement* parent, DWORD flags) override;
  HRESULT SetMember(DWORD dwGroupID, DWORD dwUin) override;
  // IVuDesiredSize: the line stack's answer; E_INVALIDARG without it.
  HRESULT GetDesiredSize(DWORD cx, DWORD cy, SIZE* size) override;

  HRESULT OnMemberInfoChanged(DWORD dwGroupID, DWORD dwUin, IKwData* data);
  HRESULT OnClickTitleJumpUrl(DWORD eventId, IUnknown* element, IKwData* param);
  HRESULT OnClickAlbumPhoto(DWORD eventId, IUnknown* element, IKwData* param);

  // Rebuilds the lines from the member's record: S_OK, E_INVALIDARG (no service or no record) or
  // E_FAIL (no titles).
  HRESULT UpdateRows();

 private:
  struct Link {
    kw::ComPtr<IVuEventSource> element;
    CKwStringW url;
  };
  using LinkTable = std::map<IVuEventSource*, Link>;

  // The units an album line takes: 0 (nothing shown), 1 (no strip) or 2.
  int AddAlbumLine(IKwData* item, IKwArray* photos, int line);
  void ShowTitleText(IKwData* item, int line);
  void ClearStrip(IVuPanel* strip);
  static void SetLink(LinkTable& table, IUnknown* element, const CKwStringW& url);
  // Opens the address stored for element: web addresses only, the sign only for our own hosts.
  // false when nothing was opened.
  static bool OpenStoredUrl(const LinkTable& table, IUnknown* element);

  DWORD m_dwGroupID = 0;
  DWORD m_dwUin = 0;
  bool m_registered = false;
  CSinkHolder<CKwCampusGroupUserInfoEvt<CKwCampusGroupUserTipCtrl>> m_userInfoEvt{this};
  CVuEventListenerHelper<CKwCampusGroupUserTipCtrl> m_vuEvents{this};
  LinkTable m_titleLinks;
  LinkTable m_photoLinks;
};
