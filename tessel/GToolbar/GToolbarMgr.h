// CGToolbarMgr: builds a group chat window's top tool bar from the group's configured button list
// (service IGToolbarMgr) and keeps the buttons working.
//
// One element per visible entry, in list order, in the style its record asks for: "1" a drop-down
// button, "2" a combo button, "3" an extension button (handed to the tool bar's extension element),
// anything else a plain button. Each carries GToolbarElementData {"groupuin" DWORD, "sortid" WORD:
// the entry's place in the list, hidden entries counted}. The tool bar gets two comparators: the
// order comparator puts "GroupSetting" first, then items without data, then the buttons by falling
// sort id; the priority comparator puts "GroupSetting" and items without data after the buttons. A
// click runs the record's action, a drop-down opens a menu of the button's items, whose click runs
// the item's action with the group added. The manager keeps no per-window state.
#pragma once

#include "Frame/Module.h"
#include "Frame/SinkAdapters.h"
#include "Frame/SinkHolder.h"
#include "Frame/VuEventListenerHelper.h"
#include "Include/IGToolbarMgr.h"
#include "kw/core/PlatformComponent.h"
#include "kw/vu/VuKinds.h"

inline constexpr CLSID CLSID_GToolbarMgr = "{C0320921-E39C-4E0B-AC38-1815B96D02F8}"_guid;

struct IGroupToolbarExtLogic;

class CGToolbarMgr : public CModuleObject<IGToolbarMgr, IPlatformComponent, IProvideClassInfo> {
 public:
  CGToolbarMgr();
  ~CGToolbarMgr() override;

  // IGToolbarMgr
  HRESULT CreateGroupToolbar(DWORD dwGroupUin, IUnknown* pToolbar) override;
  HRESULT UpdateButtonIcon(IUnknown* pToolbar, WORD wBtnId) override;

  // IPlatformComponent
  HRESULT Connect() override { return S_OK; }
  HRESULT Disconnect() override { return S_OK; }

  // extLogic null: plain buttons are still added; extension buttons are not.
  BOOL AddButton(DWORD dwGroupUin, IKwData* pButton, WORD wSortId, IVuToolBar* pToolbar, IGroupToolbarExtLogic* extLogic);
  BOOL CreateDropMenu(IUnknown* pElement, IKwArray* pItems, IUnknown** ppMenu);

  HRESULT ButtonSortCompare(IUnknown* first, IUnknown* second, BOOL* after);
  HRESULT ButtonPriorityCompare(IUnknown* first, IUnknown* second, BOOL* after);

  HRESULT OnButtonClick(DWORD eventId, IUnknown* element, IKwData* param);
  HRESULT OnButtonDropDown(DWORD eventId, IUnknown* element, IKwData* param);
  HRESULT OnMenuItemClick(DWORD eventId, IUnknown* element, IKwData* param);

 private:
  HRESULT Compare(const char16_t* name, bool priority, IUnknown* first, IUnknown* second, BOOL* after);

  CVuEventListenerHelper<CGToolbarMgr> m_vuEvents{this};
  CSinkHolder<CKwIUnknownSort<CGToolbarMgr>> m_sortComparator{this};
  CSinkHolder<CKwIUnknownSort<CGToolbarMgr>> m_priorityComparator{this};
};
