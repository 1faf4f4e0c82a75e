// The pages of the group tip card: the basic page (the group's own name, memo, grade, class and
// level) and the feed pages (a header line above one tip content control). The tips window makes
// them by their class ids, creates each once in its root element and binds them per group.
#pragma once

#include "kw/com/Unknown.h"
#include "kw/plinth/KwData.h"
#include "kw/vu/VuElement.h"

struct IGroupTipBasicPageLogic : IUnknown {
  KW_INTERFACE(IUnknown, "{FCB6C97B-3EB2-415F-ACFF-99BB1FFFAD0E}");
  // Fills the page from the group's basic information. E_INVALIDARG for 0; E_FAIL, page unchanged,
  // without the group list service or for a group it does not know.
  virtual HRESULT BindAccount(DWORD dwGroupUin) = 0;  // slot 3
  // Finds the page's elements among the window root's descendants; dwReserved is not read.
  virtual HRESULT Create(IVuElement* parent, DWORD dwReserved) = 0;  // slot 4
};

// The feed page states of SetState.
namespace GroupTipPageState {
inline constexpr DWORD kHidden = 0;
inline constexpr DWORD kCollapsed = 1;
inline constexpr DWORD kExpanded = 2;
}  // namespace GroupTipPageState

// The header record of a feed page (a missing key reads as an empty text).
namespace GroupTipPageHeader {
inline constexpr const char16_t* strRichPageProfileText = u"strRichPageProfileText";  // header text
inline constexpr const char16_t* strRichPageProfileUrl = u"strRichPageProfileUrl";    // TARGET of the link
inline constexpr const char16_t* strRichPageIconPath = u"strRichPageIconPath";        // icon button image
inline constexpr const char16_t* strRichPageIconUrl = u"strRichPageIconUrl";          // TARGET of the icon
}  // namespace GroupTipPageHeader

struct IGroupTipRichPageLogic : IUnknown {
  KW_INTERFACE(IUnknown, "{9CFAB96A-BE42-42F3-BB53-77D1F324873A}");
  // Binds the content control: its BindAccount(group, pdwLatest, 0, no sink). E_FAIL for 0 or
  // without a control.
  virtual HRESULT BindAccount(DWORD dwGroupUin, DWORD* pdwLatest) = 0;  // slot 3
  // Builds the page, creates control (an IGroupTipInternalCtrl) in it and docks the page into the
  // root's "MainDockPanel". E_INVALIDARG for a null argument, E_FAIL when the markup lacks a part.
  virtual HRESULT Create(IVuElement* parent, IVuElement* control, IKwData* header) = 0;  // slot 4
  // GroupTipPageState: hidden, collapsed or expanded. E_FAIL, nothing changed, for another value
  // or before Create built the page.
  virtual HRESULT SetState(DWORD state) = 0;  // slot 5
};

inline constexpr CLSID CLSID_GroupTipBasicPageLogic = "{1F450269-3C96-4843-80C6-9BBC4E426C51}"_guid;
inline constexpr CLSID CLSID_GroupTipRichPageLogic = "{DFC48751-3193-49E4-8258-4AA95ABE0E50}"_guid;
