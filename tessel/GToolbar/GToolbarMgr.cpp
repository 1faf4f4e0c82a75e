/*
 * Builds a group's tool bar from the button list and records that IGToolbarInfoMgr supplies, then
 * handles the clicks, menus and ordering of that bar. Each element that AddButton creates carries
 * its button id as its name, and the group uin and sort position as item data. The event handlers
 * and comparators read these back instead of keeping a table here, so the names and data keys must
 * stay in step across the methods. A click fetches the record again by id and passes it to
 * IGToolbarActionMgr, while a menu item carries a copy of its own record. Extension buttons go
 * through a separate logic object that is set up before the buttons are added and created after
 * them.
 */
#include "GToolbar/GToolbarMgr.h"

#include "Frame/KwLog.h"
#include "Frame/ObjectMap.h"
#include "Frame/PlatformCore.h"
#include "Frame/PlatformServices.h"
#include "Frame/VuElementHelpers.h"
#include "Frame/VuEventListenerHelper.h"
#include "GToolbar/GToolbarText.h"
#include "GToolbar/GroupToolbarExtLogic.h"
#include "Include/IGToolbarActionMgr.h"
#include "Include/IGToolbarInfoMgr.h"
#include "kw/basalt/Group.h"
#include "kw/plinth/ComUtil.h"
#include "kw/vu/VuToolbarExtLogic.h"

TESSEL_OBJECT_ENTRY(CLSID_GToolbarMgr, CGToolbarMgr);

namespace {

using kw::ComPtr;

constexpr GUID kToolbarButtonPoint = "{D7CEB4CB-9D08-4FCD-95F4-276829B30B66}"_guid;

constexpr DWORD kEventDropDown = 0x1009;
constexpr DWORD kEventMainClick = 0x142;
constexpr DWORD kEventComboDropDown = 0x141;
constexpr DWORD kEventMenuItem = 0x66;

// Pairs of style name and type name registered with the extension logic. The style names repeat
// those AddButton sets on ordinary buttons, so a renamed style has to change in both places.
const char16_t* const kElementTypes[][2] = {
    {u"ChatFrame_topbar_button", u"Button"},
    {u"ChatFrame_topbar_combobutton", u"ComboButton"},
    {u"ChatFrame_topbar_dropdownbutton", u"DropDownButton"},
};

// Gives null when the element is null, lacks IVuElementBase or has no item data, so callers test
// one result for all three cases.
ComPtr<IKwData> DataOf(IUnknown* element) {
  ComPtr<IVuElementBase> base;
  ComPtr<IKwData> data;
  if (element && SUCCEEDED(element->QueryInterface(IVuElementBase::iid, base.put_void())) && base)
    base->GetItemData(data.put());
  return data;
}

// Takes the setter as a member pointer, so one helper serves both the name and the style name. The
// BSTR lives just for the call and the setter's result is dropped.
void SetText(IVuElement* element, HRESULT (IVuElementBase::*set)(BSTR), const CKwStringW& text) {
  CKwBSTR value(text);
  (element->*set)(value);
}

// Looks the service up on each call instead of holding it; the result can be null and has to be
// tested.
ComPtr<IGToolbarInfoMgr> InfoMgr() {
  ComPtr<IGToolbarInfoMgr> mgr;
  GetPlatformService(IGToolbarInfoMgr::iid, mgr.put());
  return mgr;
}

// Does nothing when the action service is not available, so a click is then simply ignored.
void RunAction(DWORD groupUin, IKwData* record) {
  ComPtr<IGToolbarActionMgr> actions = GetService<IGToolbarActionMgr>();
  if (actions) actions->DoAction(groupUin, record);
}

}  // namespace

CGToolbarMgr::CGToolbarMgr() {
  m_sortComparator->SetCompare(&CGToolbarMgr::ButtonSortCompare);
  m_priorityComparator->SetCompare(&CGToolbarMgr::ButtonPriorityCompare);
}

// The comparator interfaces were handed to tool bars in CreateGroupToolbar, so their handlers are
// cleared before this object goes away.
CGToolbarMgr::~CGToolbarMgr() {
  m_sortComparator.ClearHandlers();
  m_priorityComparator.ClearHandlers();
}

// Fails only before the first button is added: a null tool bar, no info service or no list. After
// that a bad entry is skipped, and the bar is built from whatever remains.
HRESULT CGToolbarMgr::CreateGroupToolbar(DWORD dwGroupUin, IUnknown* pToolbar) {
  if (!pToolbar) return E_INVALIDARG;
  KW_LOG_FORMAT(u"CGToolbarMgr::CreateGroupToolbar", LogLevel::Info, LogTag::GToolbar, u"CreateGroupToolbar [%lu]",
                Util::Group::GetCodeByUin(dwGroupUin));
  ComPtr<IGToolbarInfoMgr> info = InfoMgr();
  if (!info) return E_FAIL;
  ComPtr<IKwArray> list;
  if (FAILED(info->GetGToolbarData(dwGroupUin, FALSE, list.put())) || !list) return E_FAIL;
  // If pToolbar has no IVuToolBar, this stays null and AddButton returns FALSE for each record,
  // extension buttons included.
  ComPtr<IVuToolBar> toolbar;
  pToolbar->QueryInterface(IVuToolBar::iid, toolbar.put_void());

  // Set up ahead of the loop because AddButton enables extension buttons on it. Without it the
  // ordinary buttons are still built, and AddButton refuses the records of style "3".
  ComPtr<IGroupToolbarExtLogic> ext;
  CreatePlatformObject(IGroupToolbarExtLogic::iid, IGroupToolbarExtLogic::iid, ext.put());
  if (ext) {
    ext->SetExtPointId(kToolbarButtonPoint);
    for (const auto& type : kElementTypes) {
      CKwBSTR style(type[0]), name(type[1]);
      ext->RegisterItemStyle(style, name);
    }
  } else {
    KW_LOG_TEXT(u"CGToolbarMgr::CreateGroupToolbar", LogLevel::Error, LogTag::GToolbar,
                u"[EXCEPTION] no toolbar extension element, extension buttons left out");
  }

  long count = 0;
  list->GetCount(&count);
  KW_LOG_FORMAT(u"CGToolbarMgr::CreateGroupToolbar", LogLevel::Info, LogTag::GToolbar, u"GroupToolbar has %u buttons",
                static_cast<UINT>(count));
  for (long i = 0; i < count; ++i) {
    ComPtr<IKwData> entry;
    if (FAILED(list->GetData(i, entry.put())) || !entry) continue;
    // Only the exact text "1" shows a button; a missing or different value hides it.
    if (RecordText(entry.get(), u"visible") != u"1") continue;
    const CKwStringW idText = RecordText(entry.get(), u"id");
    // Zero doubles as the result for text that is no usable id, so it can never be a button's id.
    const WORD id = ButtonIdFromText(idText.View());
    if (id == 0) {
      KW_LOG_FORMAT(u"CGToolbarMgr::CreateGroupToolbar", LogLevel::Error, LogTag::GToolbar,
                    u"[EXCEPTION] GroupToolbar entry id [%s] is not in 1..65535, skipped", idText);
      continue;
    }
    ComPtr<IKwData> record;
    // The sort id is the index in the whole list, skipped entries included. With entries 0 and 2
    // visible and 1 hidden, the buttons get sort ids 0 and 2; the gap does no harm because only
    // the order is compared.
    if (SUCCEEDED(info->GetButtonData(id, record.put(), TRUE)) && record)
      AddButton(dwGroupUin, record.get(), static_cast<WORD>(i), toolbar.get(), ext.get());
  }

  // Both sorting interfaces are optional; a tool bar that lacks one simply does not get that
  // comparator.
  ComPtr<IVuSortable> sortable;
  if (SUCCEEDED(pToolbar->QueryInterface(IVuSortable::iid, sortable.put_void())) && sortable)
    sortable->SetComparator(m_sortComparator.GetInterface());
  ComPtr<IVuPrioritySortable> prioritySortable;
  if (SUCCEEDED(pToolbar->QueryInterface(IVuPrioritySortable::iid, prioritySortable.put_void())) && prioritySortable)
    prioritySortable->SetPriorityComparator(m_priorityComparator.GetInterface());

  // Create comes last, once the loop has enabled the extension buttons and the host has received
  // the logic and the group uin.
  if (ext) {
    ComPtr<IVuToolbarExtHost> host;
    if (CreatePlatformObject(CLSID_VuToolbarExtHost, IVuToolbarExtHost::iid, host.put()) && host) {
      host->SetExtLogic(ext.get());
      host->SetGroupUin(dwGroupUin);
    }
    ComPtr<IVuElement> parent;
    pToolbar->QueryInterface(IVuElement::iid, parent.put_void());
    ext->Create(parent.get(), 0);
  }
  return S_OK;
}

// Returns TRUE when the record was handled and FALSE when it was refused. The style text decides
// the path: "3" enables an extension button, "1" makes a drop-down button, "2" a combo button, and
// anything else a plain button.
BOOL CGToolbarMgr::AddButton(DWORD dwGroupUin, IKwData* pButton, WORD wSortId, IVuToolBar* pToolbar,
                             IGroupToolbarExtLogic* extLogic) {
  if (!pButton || !pToolbar) return FALSE;
  const CKwStringW id = RecordText(pButton, u"id");
  const CKwStringW iconFile = RecordText(pButton, u"iconFile");
  const CKwStringW text = RecordText(pButton, u"text");
  const CKwStringW tip = RecordText(pButton, u"tip");
  const CKwStringW style = RecordText(pButton, u"style");
  KW_LOG_FORMAT(u"CGToolbarMgr::AddButton", LogLevel::Info, LogTag::GToolbar,
                u"AddButton Id[%s] style[%s] text[%s] tip[%s] Icon[%s]", id, style, text, tip, iconFile);
  // This is the id in the button record itself; CreateGroupToolbar checked the id of the list
  // entry.
  if (id.IsEmpty() || id == u"0") return FALSE;

  // The handlers read "groupuin" from this data and Compare reads "sortid". Extension buttons
  // receive the same data through SetEnableExtButton.
  ComPtr<IKwData> elementData;
  if (Util::Data::CreateKwData(elementData.put())) {
    elementData->SetDWord(u"groupuin", dwGroupUin);
    elementData->SetWord(u"sortid", wSortId);
  }

  // No element is made here for an extension button. Its "param" holds a GUID as text, and the
  // extension logic is told to enable the button with that GUID.
  if (style == u"3") {
    const CKwStringW param = RecordText(pButton, u"param");
    if (param.IsEmpty() || !extLogic) return FALSE;
    // Starts as GUID_NULL so that the test below can tell whether there is an id to enable.
    GUID extId = GUID_NULL;
    Util::Com::GuidFromString(param.GetString(), &extId);
    if (extId != GUID_NULL) extLogic->SetEnableExtButton(extId, elementData.get());
  } else {
    const bool dropDown = style == u"1" || style == u"2";
    ComPtr<IVuElement> element;
    // The interface id also serves as the class id. Drop-down and combo buttons share one class
    // and differ in their style name and events.
    const CLSID kind = dropDown ? IVuDropDownButton::iid : IVuButton::iid;
    if (!CreatePlatformObject(kind, IVuElement::iid, element.put()) || !element) return FALSE;
    element->Create(nullptr, 0);
    SetText(element.get(), &IVuElementBase::SetStyleName,
            style == u"1"   ? CKwStringW(u"ChatFrame_topbar_dropdownbutton")
            : style == u"2" ? CKwStringW(u"ChatFrame_topbar_combobutton")
                            : CKwStringW(u"ChatFrame_topbar_button"));
    CKwBSTR icon(iconFile);
    if (dropDown) {
      ComPtr<IVuDropDownButton> button;
      if (SUCCEEDED(element->QueryInterface(IVuDropDownButton::iid, button.put_void())) && button) button->SetIcon(icon);
    } else {
      ComPtr<IVuButton> button;
      if (SUCCEEDED(element->QueryInterface(IVuButton::iid, button.put_void())) && button) button->SetIcon(icon);
    }
    // The name is the only link from the element back to its record: OnButtonClick,
    // OnButtonDropDown and UpdateButtonIcon all turn it back into the id.
    SetText(element.get(), &IVuElementBase::SetName, id);
    // The caption is set on plain buttons only; the other two kinds show their text through the
    // tip.
    if (!dropDown) {
      ComPtr<IVuButton> button;
      CKwBSTR caption(text);
      if (SUCCEEDED(element->QueryInterface(IVuButton::iid, button.put_void())) && button) button->SetText(caption);
    }
    CKwBSTR tipText(tip);
    element->SetTip(tipText);
    element->SetAutoWidth(TRUE);
    element->SetAutoHeight(TRUE);
    // An element without data still joins the bar, but OnButtonClick ignores it, CreateDropMenu
    // refuses it and Compare places it by its missing-data rule.
    if (elementData) element->SetItemData(elementData.get());
    if (FAILED(pToolbar->AddItem(element.get(), 0)))
      KW_LOG_TEXT(u"CGToolbarMgr::AddButton", LogLevel::Error, LogTag::GToolbar, u"[EXCEPTION] Add button to frame failed!!");
    // A combo button has two active parts, so it needs two listeners: the main part runs the
    // action and the arrow opens the menu. A style "1" button has no action of its own.
    if (style == u"1") {
      m_vuEvents.AddListenerWithInfo(element.get(), kEventDropDown, &CGToolbarMgr::OnButtonDropDown);
    } else if (style == u"2") {
      m_vuEvents.AddListenerWithInfo(element.get(), kEventMainClick, &CGToolbarMgr::OnButtonClick);
      m_vuEvents.AddListenerWithInfo(element.get(), kEventComboDropDown, &CGToolbarMgr::OnButtonDropDown);
    } else {
      m_vuEvents.AddListenerWithInfo(element.get(), kVuEventClick, &CGToolbarMgr::OnButtonClick);
    }
  }
  KW_LOG_FORMAT(u"CGToolbarMgr::AddButton", LogLevel::Info, LogTag::GToolbar, u"Button Added! Id[%s]", id);
  return TRUE;
}

// On success the caller owns the reference in ppMenu; on failure after the argument check it is
// null. An empty item list counts as failure, so no empty menu pops up.
BOOL CGToolbarMgr::CreateDropMenu(IUnknown* pElement, IKwArray* pItems, IUnknown** ppMenu) {
  if (!pElement || !pItems || !ppMenu) return FALSE;
  *ppMenu = nullptr;
  long count = 0;
  pItems->GetCount(&count);
  KW_LOG_FORMAT(u"CGToolbarMgr::CreateDropMenu", LogLevel::Info, LogTag::GToolbar, u"CreateDropMenu, %u MenuItems",
                static_cast<UINT>(count));
  if (count == 0) return FALSE;
  // The button's data supplies the group uin for the items, so a button without data gets no menu.
  ComPtr<IKwData> buttonData = DataOf(pElement);
  if (!buttonData) return FALSE;
  ComPtr<IVuMenu> menu;
  if (!CreatePlatformObject(IVuMenu::iid, IVuMenu::iid, menu.put()) || !menu) return FALSE;
  ComPtr<IVuElement> parent;
  pElement->QueryInterface(IVuElement::iid, parent.put_void());
  menu->Create(parent.get(), 0);
  for (long i = 0; i < count; ++i) {
    ComPtr<IKwData> record;
    if (FAILED(pItems->GetData(i, record.put())) || !record) continue;
    const CKwStringW id = RecordText(record.get(), u"id");
    // Applies to separators too: one without a nonzero id is left out.
    if (id.IsEmpty() || id == u"0") continue;
    ComPtr<IVuMenuItem> item;
    if (FAILED(menu->CreateItem(item.put())) || !item) continue;
    SetText(item.get(), &IVuElementBase::SetName, id);
    // Style "1" means a separator here, not a drop-down as in AddButton. Separators get no data
    // and no listener.
    if (RecordText(record.get(), u"style") == u"1") {
      item->SetSeparator(TRUE);
    } else {
      CKwBSTR icon(RecordText(record.get(), u"iconFile")), text(RecordText(record.get(), u"text")),
          tip(RecordText(record.get(), u"tip"));
      item->SetIcon(icon);
      item->SetText(text);
      item->SetTip(tip);
      ComPtr<IKwData> itemData;
      if (Util::Data::CreateKwData(itemData.put())) {
        // The item data joins the button's group uin with the full menu record, which is what
        // OnMenuItemClick hands to the action without another lookup.
        Util::Data::CopyKwDataField(buttonData.get(), u"groupuin", itemData.get());
        record->CopyTo(itemData.get());
        item->SetItemData(itemData.get());
      }
      m_vuEvents.AddListenerWithInfo(item.get(), kEventMenuItem, &CGToolbarMgr::OnMenuItemClick);
    }
    menu->AppendItem(item.get());
  }
  *ppMenu = menu.Detach();
  return TRUE;
}

// Serves plain buttons and the main part of combo buttons. The record is fetched at click time, so
// the action uses what the info manager holds now, not what it held when the bar was built.
HRESULT CGToolbarMgr::OnButtonClick(DWORD, IUnknown* element, IKwData*) {
  ComPtr<IKwData> data = DataOf(element);
  if (!data) return S_OK;
  DWORD groupUin = 0;
  data->GetDWord(u"groupuin", &groupUin);
  const int number = DecimalValue(NameOf(element).View());
  if (number == 0) return S_OK;
  ComPtr<IGToolbarInfoMgr> info = InfoMgr();
  ComPtr<IKwData> record;
  if (!info || FAILED(info->GetButtonData(static_cast<WORD>(number), record.put(), FALSE)) || !record) return S_OK;
  RunAction(groupUin, record.get());
  return S_OK;
}

// Builds a new menu on each opening, so changed menu data shows the next time the button is
// pressed.
HRESULT CGToolbarMgr::OnButtonDropDown(DWORD, IUnknown* element, IKwData*) {
  ComPtr<IVuElement> button;
  if (!element || FAILED(element->QueryInterface(IVuElement::iid, button.put_void())) || !button) return S_OK;
  const int number = DecimalValue(NameOf(element).View());
  if (number == 0) return S_OK;
  ComPtr<IGToolbarInfoMgr> info = InfoMgr();
  ComPtr<IKwArray> items;
  if (!info || FAILED(info->GetMenuData(static_cast<WORD>(number), items.put())) || !items) return S_OK;
  ComPtr<IUnknown> menuObject;
  if (!CreateDropMenu(button.get(), items.get(), menuObject.put()) || !menuObject) return S_OK;
  ComPtr<IVuMenu> menu;
  if (FAILED(menuObject->QueryInterface(IVuMenu::iid, menu.put_void())) || !menu) return S_OK;
  RECT rect{};
  button->GetScreenRect(&rect);
  // The menu's anchor is the button's lower left corner in screen coordinates: a button with left
  // 100 and bottom 40 opens it at (100, 40).
  menu->TrackPopup(button.get(), rect.left, rect.bottom);
  return S_OK;
}

HRESULT CGToolbarMgr::OnMenuItemClick(DWORD, IUnknown* element, IKwData*) {
  ComPtr<IKwData> data = DataOf(element);
  if (!data) return S_OK;
  DWORD groupUin = 0;
  data->GetDWord(u"groupuin", &groupUin);
  RunAction(groupUin, data.get());
  return S_OK;
}

// Sets the icon of the first matching button and stops. S_OK also covers a bar that has no such
// button; E_FAIL means the button is there but its record could not be had.
HRESULT CGToolbarMgr::UpdateButtonIcon(IUnknown* pToolbar, WORD wBtnId) {
  // Zero is refused because ButtonIdFromText also gives zero for names that are not ids, and those
  // items would otherwise match.
  if (!pToolbar || wBtnId == 0) return E_INVALIDARG;
  ComPtr<IVuToolBar> toolbar;
  if (FAILED(pToolbar->QueryInterface(IVuToolBar::iid, toolbar.put_void())) || !toolbar) return S_OK;
  long count = 0;
  toolbar->GetItemCount(&count);
  for (long i = 0; i < count; ++i) {
    ComPtr<IVuElement> item;
    if (FAILED(toolbar->GetItem(i, item.put())) || !item) continue;
    const CKwStringW name = NameOf(item.get());
    if (name.IsEmpty() || ButtonIdFromText(name.View()) != wBtnId) continue;
    ComPtr<IGToolbarInfoMgr> info = InfoMgr();
    if (!info) return E_FAIL;
    ComPtr<IKwData> record;
    if (FAILED(info->GetButtonData(wBtnId, record.put(), FALSE)) || !record) return E_FAIL;
    const CKwStringW iconFile = RecordText(record.get(), u"iconFile");
    // With no icon file in the record, the button keeps the icon it has.
    if (iconFile.IsEmpty()) continue;
    CKwBSTR icon(iconFile);
    ComPtr<IVuButton> button;
    ComPtr<IVuDropDownButton> dropDown;
    // The item's kind is not stored, so both interfaces are tried: plain buttons answer the first,
    // drop-down and combo buttons the second.
    if (SUCCEEDED(item->QueryInterface(IVuButton::iid, button.put_void())) && button) {
      button->SetIcon(icon);
      return S_OK;
    }
    if (SUCCEEDED(item->QueryInterface(IVuDropDownButton::iid, dropDown.put_void())) && dropDown) {
      dropDown->SetIcon(icon);
      return S_OK;
    }
  }
  return S_OK;
}

// Shared body of both comparators. The rules run in a fixed order: the "GroupSetting" name, then
// missing item data, then the sort ids; the first that applies decides.
HRESULT CGToolbarMgr::Compare(const char16_t* name, bool priority, IUnknown* first, IUnknown* second, BOOL* after) {
  if (!first || !second || !after) return E_INVALIDARG;
  const CKwStringW name1 = NameOf(first), name2 = NameOf(second);
  const CKwStringW function = CKwStringW(u"CGToolbarMgr::") + name;
  CKwStringW format;
  // Formats in two passes: this one inserts the function name and turns each doubled percent sign
  // into a single one, giving "ButtonSortCompare name: [%s] & [%s]", which the log call then
  // fills.
  format.Format(u"%s name: [%%s] & [%%s]", name);
  KW_LOG_FORMAT(function.GetString(), LogLevel::Info, LogTag::GToolbar, format.GetString(), name1, name2);
  // Rule answers for the order comparator; the priority comparator answers the opposite.
  auto answer = [&](BOOL sortAnswer) {
    *after = priority ? !sortAnswer : sortAnswer;
    return S_OK;
  };
  // Tested before the data, so this item keeps its place whether or not it has item data. In the
  // order comparator it gives FALSE as first and TRUE as second; the priority comparator gives the
  // reverse.
  if (name1 == u"GroupSetting") return answer(FALSE);
  if (name2 == u"GroupSetting") return answer(TRUE);
  ComPtr<IKwData> data1 = DataOf(first), data2 = DataOf(second);
  if (!data1) {
    format.Format(u"%s name1[%%s] no itemData", name);
    KW_LOG_FORMAT(function.GetString(), LogLevel::Info, LogTag::GToolbar, format.GetString(), name1);
    return answer(FALSE);
  }
  if (!data2) {
    format.Format(u"%s name2[%%s] no itemData", name);
    KW_LOG_FORMAT(function.GetString(), LogLevel::Info, LogTag::GToolbar, format.GetString(), name2);
    return answer(TRUE);
  }
  // Stay 0 if "sortid" cannot be read. The comparison below is the same for both comparators and
  // is not reversed for priority: 2 against 5 gives TRUE, 5 against 2 gives FALSE, and equal ids
  // give FALSE.
  WORD sort1 = 0, sort2 = 0;
  data1->GetWord(u"sortid", &sort1);
  data2->GetWord(u"sortid", &sort2);
  format.Format(u"%s sortId: [%%u] & [%%u]", name);
  KW_LOG_FORMAT(function.GetString(), LogLevel::Info, LogTag::GToolbar, format.GetString(),
                static_cast<UINT>(sort1), static_cast<UINT>(sort2));
  *after = sort1 < sort2 ? TRUE : FALSE;
  return S_OK;
}

HRESULT CGToolbarMgr::ButtonSortCompare(IUnknown* first, IUnknown* second, BOOL* after) {
  return Compare(u"ButtonSortCompare", false, first, second, after);
}

HRESULT CGToolbarMgr::ButtonPriorityCompare(IUnknown* first, IUnknown* second, BOOL* after) {
  return Compare(u"ButtonPriorityCompare", true, first, second, after);
}
