// The group home page ("miniportal") service of the chat window's side bar. A platform service
// (GetPlatformService with its IID). It keeps one settings record per group; a group whose record
// cannot be had makes the status and size operations answer E_FAIL.
#pragma once

#include "kw/com/Unknown.h"

struct IVuWebBrowser;

struct IGroupMiniportalMgr : IUnknown {
  KW_INTERFACE(IUnknown, "{D3D8FE2B-B31D-4081-8566-8EF584E12449}");
  // Has the home-page package checked.
  virtual HRESULT UpdateWebFile() = 0;  // slot 3
  // Puts the group's memo (escaped, line breaks as "<br>", addresses as links) into the loaded page
  // through its script function "SetGroupMemo".
  virtual HRESULT RefreshMiniportalMemo(DWORD groupUin, IVuWebBrowser* web) = 0;  // slot 4
  // Sets the page cookies and opens the group's home page: E_INVALIDARG for uin 0 or no element,
  // E_FAIL (nothing loaded) when no page is valid.
  virtual HRESULT RefreshMiniportalPage(DWORD groupUin, IVuWebBrowser* web) = 0;  // slot 5
  // The same for the host's other browser element type.
  virtual HRESULT RefreshMiniportalPageOPIE(DWORD groupUin, IUnknown* web) = 0;  // slot 6
  // status -1, 0 or 1 (else E_INVALIDARG). Stores the status only when time equals the stored
  // "dwMiniportalStatusTS" (S_OK; the time stays); otherwise S_FALSE.
  virtual HRESULT SetMiniportalStatus(DWORD groupUin, int status, DWORD time) = 0;  // slot 7
  // Stores status and time when time differs from the stored one (S_OK); otherwise S_FALSE.
  virtual HRESULT UpdateMiniportalStatus(DWORD groupUin, int status, DWORD time) = 0;  // slot 8
  // E_INVALIDARG for a null out; else the stored status and time (0 when never written).
  virtual HRESULT GetMiniportalStatus(DWORD groupUin, int* status, DWORD* time) = 0;  // slot 9
  // S_FALSE when time equals the stored "dwMiniportalSizeTS". Otherwise each value above 0 is
  // stored (first "nMiniportalHeightVal", second "nMiniportalWidthVal"), -1 removes it, any other
  // value leaves it; then the time is stored: S_OK.
  virtual HRESULT SetMiniportalSize(DWORD groupUin, int first, int second, DWORD time) = 0;  // slot 10
  // E_INVALIDARG for a null out; else the stored values in SetMiniportalSize's order and the time.
  virtual HRESULT GetMiniportalSize(DWORD groupUin, int* first, int* second, DWORD* time) = 0;  // slot 11
};

// Fields of the per-group settings record.
namespace MiniportalSettings {
inline constexpr const char16_t* nStatus = u"nMiniportalStatusVal";
inline constexpr const char16_t* dwStatusTS = u"dwMiniportalStatusTS";
inline constexpr const char16_t* nHeight = u"nMiniportalHeightVal";
inline constexpr const char16_t* nWidth = u"nMiniportalWidthVal";
inline constexpr const char16_t* dwSizeTS = u"dwMiniportalSizeTS";
}  // namespace MiniportalSettings

// MiniportalRefreshData: the record of IGroupMiniportalEvt::OnRefreshWebEvt.
namespace MiniportalRefreshData {
inline constexpr const char16_t* dwFreshType = u"dwFreshType";  // 1 group space message, 2 home-page push
inline constexpr const char16_t* strRefreshContent = u"strRefreshContent";
inline constexpr DWORD kFreshSpaceMsg = 1;
inline constexpr DWORD kFreshHomePagePush = 2;
}  // namespace MiniportalRefreshData
