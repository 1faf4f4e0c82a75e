/*
 * Fills and lays out the element that shows a group's latest text feed and its new album pictures.
 * ShowLatestDync drives it: it takes the stored text feed from the feed service, binds the album
 * control from the last album read time on, and hides the whole element when neither part has
 * anything to show. The text read time is stored at once, while the album time waits in
 * m_dwLatestAlbumTime until a picture has been downloaded or the element is destroyed. Create has
 * to run first, because the other steps look up their labels and panels by name in the layout it
 * loads.
 */
#include "GroupDync/GroupDyncFrameInCFRichEdit.h"

#include "ChatFrame/Group/Advisor/GroupMemberMenu.h"
#include "Frame/BundleString.h"
#include "Frame/GroupHelpers.h"
#include "Frame/ObjectMap.h"
#include "Frame/PathKeys.h"
#include "Frame/PlatformCore.h"
#include "Frame/PlatformServices.h"
#include "Frame/RecordFields.h"
#include "Frame/Result.h"
#include "Frame/ServerAddress.h"
#include "Frame/VuElementHelpers.h"
#include "Include/IGroupDyncInfoMgr.h"
#include "kw/basalt/Group.h"
#include "kw/plinth/Encode.h"
#include "kw/plinth/FmtString.h"
#include "kw/rbutil/GroupObjects.h"
#include "kw/rbutil/SignAndUrl.h"
#include "kw/rbutil/SignFmt.h"

TESSEL_OBJECT_ENTRY(CLSID_GroupDyncFrameInCFRichEdit, CGroupDyncFrameInCFRichEdit);

namespace {

using kw::ComPtr;

constexpr DWORD kClick = 1;
constexpr DWORD kSystemUin = 10000;

ComPtr<IGroupChatFrameDyncExtMgr> ExtMgr() {
  ComPtr<IGroupChatFrameDyncExtMgr> mgr;
  GetPlatformService(IGroupChatFrameDyncExtMgr::iid, mgr.put());
  return mgr;
}

// Gives a null pointer when the root has no such child of that interface, so callers test the
// result before use.
template <class I>
ComPtr<I> Child(IVuElement* root, const char16_t* name) {
  ComPtr<I> found;
  GetElementByName(root, CKwBSTR(name), found.put());
  return found;
}

// What a text feed's line says: action words, title and summary; false for a feed not shown.
struct TextLine {
  CKwStringW action, title, content;
};

// Maps the feed type to the words of the line. For example "ja" takes service text 19 and its
// title from "activityName", with no summary. Only "cb" and "rb" fill content, and "cu" leaves the
// action empty. The caller must pass a feed that is not null.
bool FillTextLine(IKwData* feed, TextLine* line) {
  const CKwStringW type = Field::Str(feed, u"type");
  auto dict = [](DWORD id) { return GetServiceText(id); };
  if (type == u"cb" || type == u"rb") {
    line->action = dict(type == u"cb" ? 1 : 2);
    line->title = Field::Str(feed, u"title");
    line->content = Field::Str(feed, u"content");
  } else if (type == u"ca" || type == u"ja" || type == u"ba") {
    line->action = dict(type == u"ca" ? 9 : type == u"ja" ? 19 : 27);
    line->title = Field::Str(feed, u"activityName");
  } else if (type == u"ct") {
    line->action = dict(21);
    line->title = Field::Str(feed, u"msg");
  } else if (type == u"cu") {
    line->title = Field::Str(feed, u"msg");
  } else if (type == u"cv") {
    BOOL hasTitle = FALSE;
    // A vote feed without a title key has nothing to put on the line and is not shown.
    if (FAILED(feed->HasKey(u"title", &hasTitle)) || !hasTitle) return false;
    line->action = CKwStringW(LoadBundleString(u"GroupDym_Action_Create_Vote"));
    line->title = Field::Str(feed, u"title");
  } else {
    return false;
  }
  return true;
}

}  // namespace

CGroupDyncFrameInCFRichEdit::CGroupDyncFrameInCFRichEdit() : CVuDelegatingBase(IVuElement::iid) {
  m_picSink->SetOnPicDownloadSucc(&CGroupDyncFrameInCFRichEdit::OnPicDownloadSucc);
}

CGroupDyncFrameInCFRichEdit::~CGroupDyncFrameInCFRichEdit() {
  // Covers the case where no picture download reported back: the time from the last binding would
  // otherwise be lost and the same pictures would count as new again. Zero means there is no album
  // time to record.
  if (m_dwLatestAlbumTime != 0)
    if (auto mgr = ExtMgr()) mgr->SetAlbumReadTS(m_dwGroupUin, m_dwLatestAlbumTime);
  // The album control may still hold the adapter.
  m_picSink.ClearHandlers();
  // The listeners go before the members their handlers use.
  m_vuEvents.RemoveAll();
  m_album = nullptr;
}

HRESULT CGroupDyncFrameInCFRichEdit::Create(IVuElement* parent, DWORD) {
  const CKwStringW path = PathKeyPlatformDuml() + u"ChatFrame\\GroupChatFrame.xml|GroupDyncFrame";
  // Nothing below can work without the layout, since the listeners and the album panel are found
  // in it by name.
  RETURN_HR_IF_FAILED(E_FAIL, InitVuElementByDuml(path.GetString(), GetInner(), parent, nullptr, 0));
  IVuElement* self = GetElementObject();
  m_vuEvents.AddListenerByName(self, u"stMemName", kClick, &CGroupDyncFrameInCFRichEdit::OnMemNameClick);
  m_vuEvents.AddListenerByName(self, u"stTitle", kClick, &CGroupDyncFrameInCFRichEdit::OnTitleClick);
  CreatePlatformObject(IGroupAlbumTipCtrl::iid, IGroupTipInternalCtrl::iid, m_album.put());
  // The album control is optional: without it ShowAlbumFeeds returns FALSE and the element can
  // still show the text line.
  if (m_album) {
    auto content = Child<IVuPanel>(self, u"spContent");
    m_album->Create(content.get(), 0);
  }
  return S_OK;
}

HRESULT CGroupDyncFrameInCFRichEdit::ShowLatestDync(DWORD dwGroupUin) {
  if (dwGroupUin == 0) return E_INVALIDARG;
  // The state of an earlier group is cleared first, so that a click or the destructor cannot pair
  // its member or album time with the new group.
  m_dwMemberUin = 0;
  m_dwLatestAlbumTime = 0;
  m_dwGroupUin = dwGroupUin;
  DWORD textTime = 0;
  m_bTextShown = ShowLatestTextFeed(dwGroupUin, &textTime);
  auto mgr = ExtMgr();
  // textTime stays 0 when no feed was found or its type has no line, and the stored read time is
  // then left alone.
  if (mgr && textTime != 0) mgr->SetTextReadTS(dwGroupUin, textTime);
  // The album time is only kept in the member here; OnPicDownloadSucc or the destructor stores it.
  m_bAlbumShown = ShowAlbumFeeds(dwGroupUin, &m_dwLatestAlbumTime);
  ShowOrHide();
  return S_OK;
}

void CGroupDyncFrameInCFRichEdit::ShowOrHide() {
  IVuElement* self = GetElementObject();
  if (!self) return;
  // One part with content is enough to keep the element visible. It is laid out again in either
  // case, because the parts may have changed size.
  self->SetHidden(!m_bTextShown && !m_bAlbumShown);
  self->Layout();
  self->Redraw(0);
}

// Returns TRUE only if the line was filled. *pdwTime is also set for a feed from kSystemUin, which
// shows no line but still moves the text read time on.
BOOL CGroupDyncFrameInCFRichEdit::ShowLatestTextFeed(DWORD dwGroupUin, DWORD* pdwTime) {
  ComPtr<IGroupDyncInfoMgr> dync;
  ComPtr<IKwData> feed;
  if (GetPlatformService(IGroupDyncInfoMgr::iid, dync.put()) && dync) dync->GetLatestTextFeed(dwGroupUin, feed.put());
  // Past this point dync is not null either, since only it can have supplied the feed.
  if (!feed) return FALSE;

  IVuElement* self = GetElementObject();
  auto titleLine = Child<IVuPanel>(self, u"spTitle");
  auto memName = Child<IVuLabel>(self, u"stMemName");
  auto action = Child<IVuLabel>(self, u"stAction");
  auto title = Child<IVuLabel>(self, u"stTitle");
  auto summary = Child<IVuLabel>(self, u"stSummary");
  // Without its line the feed stays stored, for a window that can show it.
  if (!titleLine || !memName || !action || !title || !summary) return FALSE;
  // From here the feed is shown or deliberately dropped: either way it is taken.
  dync->ClearLatestTextFeed(dwGroupUin);

  // Kept in the member because OnMemNameClick needs it later to open the menu.
  feed->GetDWord(u"uin", &m_dwMemberUin);
  if (m_dwMemberUin == kSystemUin) {
    if (pdwTime) feed->GetDWord(u"timestamp", pdwTime);
    return FALSE;
  }
  const CKwStringW showName = GetGroupMemberShowName(dwGroupUin, m_dwMemberUin, Field::Str(feed.get(), u"membname"));
  TextLine line;
  if (!FillTextLine(feed.get(), &line)) return FALSE;
  // Kept for OnTitleClick, and replaced only once the feed is known to have a line.
  m_url = Field::Str(feed.get(), u"url");
  if (pdwTime) feed->GetDWord(u"timestamp", pdwTime);

  memName->SetText(CKwBSTR(showName));
  action->SetText(CKwBSTR(line.action));
  title->SetText(CKwBSTR(line.title));
  title->SetTip(CKwBSTR(line.title));
  if (!line.content.IsEmpty()) {
    summary->SetText(CKwBSTR(line.content));
    summary->SetTip(CKwBSTR(line.content));
    summary->SetHidden(FALSE);
  }
  titleLine->SetHidden(FALSE);
  titleLine->Layout();
  titleLine->Redraw(0);
  // The width limit of the title depends on where it starts, which can shift with the texts before
  // it, so it is set after the line has been laid out.
  LayoutTextLine();
  return TRUE;
}

// Shows the album feeds since the stored read time and passes the latest time out through
// pdwLatest. The read time itself is not written here, so the caller decides when it moves.
BOOL CGroupDyncFrameInCFRichEdit::ShowAlbumFeeds(DWORD dwGroupUin, DWORD* pdwLatest) {
  if (!m_album) return FALSE;
  DWORD since = 0;
  if (auto mgr = ExtMgr()) mgr->GetAlbumReadTS(dwGroupUin, &since);
  auto heading = Child<IVuLabel>(GetElementObject(), u"stAlbumTitle");
  // Only S_OK means that there are pictures to show; another success code counts as none, and the
  // heading is then hidden.
  const HRESULT hr = m_album->BindAccount(dwGroupUin, pdwLatest, since, m_picSink.GetInterface());
  if (heading) heading->SetHidden(hr == S_OK ? FALSE : TRUE);
  return hr == S_OK;
}

HRESULT CGroupDyncFrameInCFRichEdit::OnPicDownloadSucc(DWORD dwGroupUin, BSTR, IKwData*) {
  if (dwGroupUin == 0) return 0;
  // Binding again with the old read time shows the same feeds, now with their snapshots on disk;
  // only then does the read time move on.
  m_bAlbumShown = ShowAlbumFeeds(dwGroupUin, &m_dwLatestAlbumTime);
  ShowOrHide();
  if (m_dwLatestAlbumTime != 0)
    if (auto mgr = ExtMgr()) mgr->SetAlbumReadTS(dwGroupUin, m_dwLatestAlbumTime);
  return 0;
}

HRESULT CGroupDyncFrameInCFRichEdit::OnMemNameClick(IKwData*) {
  // The member comes from a feed: the menu is only for a member of this group.
  if (m_dwMemberUin == 0) return S_OK;
  ComPtr<IKwGroupListService> groups;
  ComPtr<IKwGroup> group;
  ComPtr<IKwData> member;
  // A failed lookup ends in S_OK as well: the click is simply left without a menu.
  if (!GetGroupListService(groups.put()) || !groups || FAILED(groups->GetGroup(m_dwGroupUin, group.put())) || !group ||
      FAILED(group->GetMemberInfo(m_dwMemberUin, member.put())) || !member)
    return S_OK;
  ShowGroupMemberMenu(m_dwGroupUin, m_dwMemberUin);
  return S_OK;
}

HRESULT CGroupDyncFrameInCFRichEdit::OnTitleClick(IKwData*) {
  CFmtString fmt;
  Util::URL::GetSignFmt(fmt);
  fmt.PropertyDWord(u"GCODE", Util::Group::GetCodeByUin(m_dwGroupUin));
  // The feed's page is one query value of an address that carries the sign.
  fmt.PropertyStr(u"TARGET", Util::Encode::EncodeUrl(m_url.GetString(), TRUE, TRUE).GetString());
  const CKwStringW url = fmt.DoFormat(LoadBundleString(u"IDS_GROUPMSG_JUMP_URL"));
  OpenServerAddress(url, 0, u"", AddressCarries::Sign);
  return S_OK;
}

// The size is that of the content panel plus its left margin: a panel that wants 200 with a left
// margin of 12 gives a width of 212.
HRESULT CGroupDyncFrameInCFRichEdit::GetDesiredSize(DWORD cx, DWORD cy, SIZE* size) {
  if (!size) return E_INVALIDARG;
  auto content = Child<IVuVisualElement>(GetElementObject(), u"spContent");
  ComPtr<IVuDesiredSize> query;
  if (!content || FAILED(content->QueryInterface(IVuDesiredSize::iid, query.put_void())) || !query) return E_FAIL;
  RECT margins{};
  content->GetMargins(&margins);
  RETURN_HR_IF_FAILED(E_FAIL, query->GetDesiredSize(cx, cy, size));
  size->cx += margins.left;
  // The width limits are refreshed with each successful size query, so they follow a resized
  // window.
  LayoutTextLine();
  return S_OK;
}

// The title and the summary end where their line and the content panel end.
void CGroupDyncFrameInCFRichEdit::LayoutTextLine() {
  IVuElement* self = GetElementObject();
  auto content = Child<IVuVisualElement>(self, u"spContent");
  if (!content) return;
  SIZE contentSize{};
  content->GetSize(&contentSize);
  auto title = Child<IVuVisualElement>(self, u"stTitle");
  auto titleLine = Child<IVuVisualElement>(self, u"spTitle");
  SIZE lineSize{};
  if (titleLine) titleLine->GetSize(&lineSize);
  if (title) {
    POINT pos{};
    title->GetPos(&pos);
    title->SetWidthLimit(lineSize.cx - pos.x);
  }
  if (auto summary = Child<IVuVisualElement>(self, u"stSummary")) {
    RECT margins{};
    summary->GetMargins(&margins);
    // The summary is measured against the content panel, not the title line: 300 wide with a left
    // margin of 10 leaves 290.
    summary->SetWidthLimit(contentSize.cx - margins.left);
  }
}
