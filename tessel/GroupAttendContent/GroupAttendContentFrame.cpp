/*
 * Runs the window over one group's stored attend content. Create loads the markup, binds the
 * elements, fills member rows and texts and shows the frame; later input arrives through
 * OnVuEvent, and the contact selector answers through OnSetData. m_attendUins is the working copy
 * of the member list, while the texts live in the edits until they are saved. The enabled state of
 * btnOK is the mark of unsaved changes: edits and a new member choice set it, and OnCloseRequest
 * reads it. The two LoadOrSave methods are the way to and from storage.
 */
#include "GroupAttendContent/GroupAttendContentFrame.h"

#include <string>
#include <vector>

#include "Frame/BundleString.h"
#include "Frame/KwDataFlags.h"
#include "Frame/ObjectMap.h"
#include "Frame/PathKeys.h"
#include "Frame/PlatformCore.h"
#include "Frame/VuElementHelpers.h"
#include "Frame/VuEventListenerHelper.h"
#include "kw/basalt/Group.h"
#include "kw/com/Bstr.h"
#include "kw/plinth/FmtString.h"
#include "kw/plinth/TextConvert.h"
#include "kw/rbutil/AttendContent.h"
#include "kw/rbutil/GroupObjects.h"
#include "kw/rbutil/MemberTexts.h"
#include "kw/rbutil/Misc.h"
#include "kw/rbutil/SelectContact.h"

TESSEL_OBJECT_ENTRY(CLSID_GroupAttendContentFrame, CGroupAttendContentFrame);

namespace {

constexpr DWORD kEventTextChanged = 0x1c0;
constexpr DWORD kEventCloseRequest = 0x100;
constexpr DWORD kEventDestroyed = 0x1002;
constexpr DWORD kGroupEventClose = 2;
constexpr DWORD kGroupEventInfoChanged = 3;
constexpr DWORD kSelectorKindAttend = 5;
constexpr int SW_RESTORE = 9;
constexpr int IDYES = 6;
constexpr UINT kStyleYesNoInformation = 0x44;

constexpr const char16_t* kWindowMarkup = u"GroupAttendContent\\GroupAttendContentFrame.xml|Wnd_GroupAttendContent";
constexpr const char16_t* kTextEdits[] = {u"edtText1", u"edtText2", u"edtText3", u"edtText4", u"edtText5"};

CKwStringW BundleText(LPCWSTR id) { return CKwStringW(LoadBundleString(id)); }

std::u16string Text(IKwDataRead* row, LPCWSTR key) {
  std::u16string text;
  Util::Data::GetKwDataStr(row, key, text);
  return text;
}

// Null, or an element without IVuElementBase, gives an empty name, which matches none of the click
// branches in OnVuEvent.
std::u16string ElementName(IUnknown* element) {
  kw::ComPtr<IVuElementBase> base;
  if (!element || FAILED(element->QueryInterface(IVuElementBase::iid, base.put_void())) || !base) return {};
  CKwBSTR name;
  BSTR raw = nullptr;
  base->GetName(&raw);
  name.Attach(raw);
  return std::u16string(name.View());
}

template <class I>
void Bind(IVuElement* root, const char16_t* name, kw::ComPtr<I>& out) {
  // Reset first, so that a failed lookup leaves null and not the element bound before.
  out.reset();
  GetElementByName<I>(root, CKwBSTR(name), out.put());
}

// The accounts compare as numbers where both are; a number sorts before a text.
int CompareAccounts(const std::u16string& a, const std::u16string& b) {
  // A conversion result of 0 counts as "not a number". Two numbers compare by value, so "900"
  // comes before "1000", where a text comparison would put "1000" first.
  const DWORD x = Util::Convert::StrToDWord(a);
  const DWORD y = Util::Convert::StrToDWord(b);
  if (x && y) return x < y ? -1 : (x > y ? 1 : 0);
  if (x) return -1;
  if (y) return 1;
  return lstrcmpiW(a.c_str(), b.c_str());
}

}  // namespace

CGroupAttendContentFrame::~CGroupAttendContentFrame() {
  // The sources were given this object as listener, so they must drop it before it is gone. The
  // frame stands in m_sources twice, once for each of its two events; removing all events twice
  // does no harm.
  for (auto& source : m_sources) source->RemoveEventListener(this, VU_ALL_EVENTS);
}

// The column and the direction are read from the first record. Take column 2 descending and two
// rows of equal gender: the loop goes on to column 1 with up TRUE, so the nicknames sort ascending
// although the gender sorts descending. Equal nicknames lead on to the accounts in column 0. When
// these tie too, or the column is outside 0 to 2, *result keeps the value the caller put there.
HRESULT CGroupAttendContentFrame::Compare(IUnknown* first, IUnknown* second, BOOL* result) {
  kw::ComPtr<IKwDataRead> a, b;
  if (!first || !second || FAILED(first->QueryInterface(IKwDataRead::iid, a.put_void())) || !a ||
      FAILED(second->QueryInterface(IKwDataRead::iid, b.put_void())) || !b)
    return E_FAIL;
  if (!result) return E_POINTER;
  int column = 0;
  a->GetInt(u"nColumn", &column);
  DWORD ascending = TRUE;
  ReadKwFlag(a.get(), u"bAccend", &ascending);
  // Ties go on to the next column, always ascending.
  for (bool tie = false;; tie = true) {
    const BOOL up = tie ? TRUE : ascending;
    int order = 0;
    if (column == 2) {
      const std::u16string x = Text(a.get(), u"strGender"), y = Text(b.get(), u"strGender");
      order = x > y ? 1 : (y > x ? -1 : 0);
    } else if (column == 1) {
      order = lstrcmpiW(Text(a.get(), u"strNick").c_str(), Text(b.get(), u"strNick").c_str());
    } else if (column == 0) {
      order = CompareAccounts(Text(a.get(), u"strAccount"), Text(b.get(), u"strAccount"));
    } else {
      return S_OK;
    }
    if (order > 0) *result = up;
    else if (order < 0) *result = !up;
    if (order != 0 || column == 0) return S_OK;
    --column;
  }
}

HRESULT CGroupAttendContentFrame::Create(DWORD groupUin, IGroupAttendContentFrameMgr* manager) {
  m_mgr = manager;
  m_dwGroupUin = groupUin;
  kw::ComPtr<IKwGroupListService> groups;
  kw::ComPtr<IKwGroup> group;
  if (!GetPlatformService(IKwGroupListService::iid, groups.put_void()) || !groups ||
      FAILED(groups->GetGroup(groupUin, group.put())) || !group)
    return E_FAIL;

  const CKwStringW path = PathKeyPlatformDuml() + kWindowMarkup;
  kw::ComPtr<IVuElement> root;
  if (FAILED(CreateVuElementByDumlEx(path.GetString(), root.put(), nullptr, nullptr)) || !root ||
      FAILED(root->QueryInterface(IVuFrame::iid, m_frame.put_void())) || !m_frame)
    return E_FAIL;
  // Listened to before the other elements are bound, so that the manager hears of the end of the
  // window from here on.
  Listen(m_frame.get(), kEventDestroyed);
  SetTitle();

  Bind(root.get(), u"lvMember", m_lvMember);
  if (m_lvMember) {
    m_lvMember->SetSortComparer(static_cast<IKwIUnknownSort*>(this));
    m_lvMember->BeginAddChildren();
    m_lvMember->InsertColumn(-1, 128, CKwBSTR(BundleText(u"Group_Account")));
    m_lvMember->InsertColumn(-1, 121, CKwBSTR(BundleText(u"Group_NickName")));
    m_lvMember->InsertColumn(-1, 60, CKwBSTR(BundleText(u"Group_Sex")));
    m_lvMember->EndAddChildren();
    // Comes after the columns are inserted, because FillMemberRows writes its cells by column
    // index 0 to 2.
    LoadOrSaveUins(false);
  }
  Bind(root.get(), u"btnSetMember", m_btnSetMember);
  if (m_btnSetMember) Listen(m_btnSetMember.get(), kVuEventClick);

  int found = 0;
  // Stops at the first missing edit, so found reaches kTextCount only when all five are bound;
  // with fewer, the texts are neither loaded nor listened to.
  while (found < kTextCount) {
    Bind(root.get(), kTextEdits[found], m_edtText[found]);
    if (!m_edtText[found]) break;
    ++found;
  }
  if (found == kTextCount) {
    // The texts are put in before Listen, so that filling the edits does not reach OnVuEvent as a
    // change by the user.
    LoadOrSaveTexts(false);
    m_bTextsLoaded = true;
    for (auto& edit : m_edtText) Listen(edit.get(), kEventTextChanged);
  }

  Bind(root.get(), u"btnOK", m_btnOK);
  if (m_btnOK) {
    // Starts disabled, since nothing has been changed yet; OnCloseRequest would otherwise ask
    // about saving an untouched window.
    m_btnOK->SetEnabled(FALSE);
    Listen(m_btnOK.get(), kVuEventClick);
  }
  Bind(root.get(), u"btnCancel", m_btnCancel);
  if (m_btnCancel) Listen(m_btnCancel.get(), kVuEventClick);

  Listen(m_frame.get(), kEventCloseRequest);
  m_frame->ShowFrame();
  return S_OK;
}

void CGroupAttendContentFrame::Listen(IUnknown* element, DWORD eventId) {
  kw::ComPtr<IVuEventSource> source;
  if (!element || FAILED(element->QueryInterface(IVuEventSource::iid, source.put_void())) || !source) return;
  source->AddEventListener(eventId, this);
  // Kept for the destructor, which has to take the listener off again. An element without
  // IVuEventSource is passed over and gets no entry.
  m_sources.push_back(source);
}

void CGroupAttendContentFrame::SetTitle() {
  if (!m_frame) return;
  CFmtString title;
  title.PropertyStr(u"TITLE", LoadBundleString(u"Title_GroupAttendContentFrame"));
  title.PropertyStr(u"NAME", Util::Group::CBasicInfo::GetName(m_dwGroupUin, 0).GetString());
  m_frame->SetTitle(CKwBSTR(title.DoFormat(LoadBundleString(u"Title_GroupWnd_Fmt"))));
}

HRESULT CGroupAttendContentFrame::Show() {
  if (!m_frame) return E_FAIL;
  // Restores a minimised window before it is brought to the front.
  m_frame->ShowWindow(SW_RESTORE);
  m_frame->BringToFront();
  return S_OK;
}

HRESULT CGroupAttendContentFrame::OnGroupEvent(DWORD eventId, DWORD groupUin) {
  if (groupUin != m_dwGroupUin || !m_frame) return S_OK;
  if (eventId == kGroupEventClose) {
    // Destroy can lead through kEventDestroyed to the manager dropping this window, and m_frame
    // with it. The local reference keeps the frame alive until the call returns.
    const kw::ComPtr<IVuFrame> frame = m_frame;
    frame->Destroy();
  } else if (eventId == kGroupEventInfoChanged) {
    SetTitle();
  }
  return S_OK;
}

HRESULT CGroupAttendContentFrame::OnVuEvent(DWORD eventId, IUnknown* element, IKwData*) {
  // The manager may drop its reference while the window goes.
  const kw::ComPtr<IGroupAttendContentFrame> self(this);
  switch (eventId) {
    case kEventTextChanged:
      if (m_btnOK) m_btnOK->SetEnabled(TRUE);
      break;
    case kEventCloseRequest:
      OnCloseRequest();
      break;
    case kEventDestroyed: {
      const kw::ComPtr<IGroupAttendContentFrameMgr> mgr = m_mgr;
      if (mgr) mgr->OnWndClosed(m_dwGroupUin);
      break;
    }
    case kVuEventClick: {
      const std::u16string name = ElementName(element);
      if (name == u"btnSetMember") ChooseAttendMembers();
      else if (name == u"btnOK") OnOK();
      else if (name == u"btnCancel") OnCancel();
      break;
    }
    default:
      break;
  }
  return S_OK;
}

void CGroupAttendContentFrame::LoadOrSaveUins(bool save) {
  Util::Group::CAttendContent content(m_dwGroupUin);
  if (save) {
    // Without the list no member was loaded, so the stored members are left as they are.
    if (m_lvMember && m_attendUins) content.SetUinArray(m_attendUins.get());
    return;
  }
  kw::ComPtr<IKwArrayRead> uins;
  content.GetUinArray(uins.put());
  FillMemberRows(uins.get());
}

void CGroupAttendContentFrame::LoadOrSaveTexts(bool save) {
  Util::Group::CAttendContent content(m_dwGroupUin);
  if (!save) {
    kw::ComPtr<IKwArrayRead> texts;
    const DWORD count = content.GetTextArray(texts.put());
    // At most five texts are shown, however many are stored. A text that cannot be read is skipped
    // and its edit stays as it is; the others keep their places.
    for (DWORD i = 0; texts && i < count && i < kTextCount; ++i) {
      CKwBSTR text;
      BSTR raw = nullptr;
      if (FAILED(texts->GetStr(static_cast<long>(i), &raw))) continue;
      text.Attach(raw);
      if (m_edtText[i]) m_edtText[i]->SetText(text);
    }
    return;
  }
  kw::ComPtr<IKwArray> texts;
  if (!Util::Data::CreateKwArray(texts.put())) return;
  bool allEmpty = true;
  for (auto& edit : m_edtText) {
    if (!edit) continue;
    CKwBSTR text;
    BSTR raw = nullptr;
    if (SUCCEEDED(edit->GetText(&raw))) text.Attach(raw);
    allEmpty = allEmpty && text.View().empty();
    // The copy gives AppendStr a terminated, non-null string, also for an empty edit.
    const std::u16string value(text.View());
    texts->AppendStr(value.c_str());
  }
  // Five empty edits store an array of no items. With one text filled in, all five go in, the
  // empty ones included, so that each text comes back in the edit it was typed in.
  if (allEmpty) texts->Clear();
  content.SetTextArray(texts.get());
}

void CGroupAttendContentFrame::FillMemberRows(IKwArrayRead* uins) {
  // On the first load, from Create, m_btnOK is not bound yet, so loading does not count as a
  // change; later calls bring a new choice.
  if (m_btnOK) m_btnOK->SetEnabled(TRUE);
  if (!m_lvMember) return;
  m_lvMember->SetRowCount(0);
  m_attendUins.reset();
  if (!Util::Data::CreateKwArray(m_attendUins.put())) return;
  long count = 0;
  if (uins) {
    // A null uins leaves m_attendUins empty but not null, so that a save then stores an empty
    // member list instead of keeping the old one.
    uins->CopyTo(m_attendUins.get());
    uins->GetCount(&count);
  }
  m_lvMember->SetRowCount(count);
  for (long i = 0; i < count; ++i) {
    DWORD uin = 0;
    m_attendUins->GetDWord(i, &uin);
    kw::ComPtr<IVuCellImage> image;
    // Without an image object the row stays blank, but its number is already in m_attendUins and
    // is saved all the same.
    if (!CreatePlatformObject(IVuCellImage::iid, IVuCellImage::iid, image.put_void()) || !image) continue;
    const CKwStringW account = Util::Group::GetGroupMemAccountValue(m_dwGroupUin, uin);
    const CKwStringW nick = Util::Group::GetGroupMemShowName(m_dwGroupUin, uin);
    const CKwStringW gender = Util::Misc::ConvertGenderIndexToStr(Util::Contact::GetPublicGender(uin));
    m_lvMember->SetCellText(i, 0, CKwBSTR(account));
    image->SetFile(CKwBSTR(Util::Contact::GetPublicHeadFile(uin)));
    m_lvMember->SetCellImage(i, 0, image.get());
    m_lvMember->SetCellText(i, 1, CKwBSTR(nick));
    m_lvMember->SetCellText(i, 2, CKwBSTR(gender));
    // Compare reads these three texts from the row record, not from the cells. A row without a
    // record makes Compare fail.
    kw::ComPtr<IKwData> row;
    if (!Util::Data::CreateKwData(row.put())) continue;
    row->SetStr(u"strAccount", account.GetString());
    row->SetStr(u"strNick", nick.GetString());
    row->SetStr(u"strGender", gender.GetString());
    m_lvMember->SetRowData(i, 0, row.get());
  }
  // Sorts last, when the rows have the records that Compare needs. The rows may then stand in
  // another order than m_attendUins, so a row index is no index into that array.
  m_lvMember->Sort(static_cast<IKwIUnknownSort*>(this), 0, 2);
}

void CGroupAttendContentFrame::ChooseAttendMembers() {
  kw::ComPtr<IKwGroupListService> groups;
  kw::ComPtr<IKwGroup> group;
  if (!GetPlatformService(IKwGroupListService::iid, groups.put_void()) || !groups ||
      FAILED(groups->GetGroup(m_dwGroupUin, group.put())) || !group)
    return;
  kw::ComPtr<ISelectContact> selector;
  if (!CreatePlatformObject(ISelectContact::iid, ISelectContact::iid, selector.put_void()) || !selector) return;
  kw::ComPtr<IKwData> request;
  kw::ComPtr<IKwArray> uins;
  if (!Util::Data::CreateKwData(request.put()) || !Util::Data::CreateKwArray(uins.put())) return;
  // The selector gets a copy, so that the working list changes only when OnSetData brings a
  // result.
  if (m_attendUins) m_attendUins->CopyTo(uins.get());
  request->SetArray(u"arUins", uins.get());
  request->SetDWord(u"dwGroupUin", m_dwGroupUin);
  request->SetStr(u"strTitle", LoadBundleString(u"Title_SetGroupAttendMember"));
  // The sink is set before Show, so that no answer is given without a receiver.
  selector->SetSink(this);
  selector->Show(m_frame.get(), kSelectorKindAttend, request.get());
}

HRESULT CGroupAttendContentFrame::OnSetData(IKwData* data) {
  if (!data) return S_OK;
  // The answer holds the chosen members under the group number as decimal text: for group 12345
  // the key is "12345". Without an array under that key the list is emptied.
  CKwStringW key;
  key.Format(u"%lu", m_dwGroupUin);
  kw::ComPtr<IKwArray> chosen;
  if (FAILED(data->GetArray(key.GetString(), chosen.put()))) chosen.reset();
  FillMemberRows(chosen.get());
  if (m_btnOK) m_btnOK->SetEnabled(TRUE);
  return S_OK;
}

void CGroupAttendContentFrame::OnOK() {
  LoadOrSaveUins(true);
  // Texts replace the stored ones only when all five edits were there to show them.
  if (m_bTextsLoaded) LoadOrSaveTexts(true);
  // Disabled before closing, so that OnCloseRequest finds no unsaved changes and does not ask
  // about what was just stored.
  if (m_btnOK) m_btnOK->SetEnabled(FALSE);
  CloseWindow();
}

// Leaves btnOK as it is, so that cancelling with unsaved changes still brings up the prompt of
// OnCloseRequest.
void CGroupAttendContentFrame::OnCancel() { CloseWindow(); }

void CGroupAttendContentFrame::CloseWindow() {
  if (!m_frame) return;
  // A local reference for the same reason as in OnGroupEvent: closing may release this window
  // while the call still runs.
  const kw::ComPtr<IVuFrame> frame = m_frame;
  DWORD code = 0;
  frame->CloseFrame(&code);
}

void CGroupAttendContentFrame::OnCloseRequest() {
  if (!m_btnOK || !m_frame) return;
  BOOL enabled = FALSE;
  m_btnOK->IsEnabled(&enabled);
  if (!enabled) return;
  const int answer = Util::Misc::MessageBoxExW(m_frame.get(), BundleText(u"IS_SAVE_YOUR_SETTING").GetString(),
                                               BundleText(u"PLEASE_NOTICE").GetString(), kStyleYesNoInformation,
                                               nullptr, nullptr);
  // Any other answer lets the window close with nothing stored; this handler does not stop the
  // closing.
  if (answer == IDYES) {
    LoadOrSaveUins(true);
    if (m_bTextsLoaded) LoadOrSaveTexts(true);
  }
}
