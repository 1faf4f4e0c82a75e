// The tab control, its tab buttons and the focusable control element (stand-in slots).
//
// A tab control shows one of its pages in its page container (SetPageContainer, printed as
// "pageContainer"). A tab button names its page with SetPage (markup attribute "page"); its state
// prints as "state". kw::vu::PushTabButton stands for the user pushing a tab button: the tab
// control raises 0x361 {pTabButton, bPushed, pTabPage} and, when pushed, 0x360 {pTabPage}; the
// page is the tab control's descendant of the button's page name. Once the control has a page
// container and its first tab button (depth first) has been given a state, it shows that button's
// page: 0x360 {pTabPage}, once, unless a push showed a page before.
// A control element takes the focus with SetFocus, counted in the tree as "focus".
//
// Kind names (markup and vu-create): TabCtrl, TabButton, Control.
#pragma once

#include <string_view>

#include "kw/vu/VuElement.h"

#define KW_METHODS_IVuTabCtrl(M, D) M(D, 191, SetPageContainer, (IVuElement * container), (container))

struct IVuTabCtrl : IVuElement {
  KW_INTERFACE(IVuElement, "{7E004DA4-85E2-4E73-A502-8C6B1C1FEC83}");
  KW_DECLARE_METHODS(IVuTabCtrl)
};

#define KW_METHODS_IVuTabButton(M, D)          \
  M(D, 191, SetState, (DWORD state), (state))  \
  M(D, 192, SetPage, (BSTR pageName), (pageName))

struct IVuTabButton : IVuElement {
  KW_INTERFACE(IVuElement, "{6D8A7D0F-DB2D-431E-B439-0802ECF1AABC}");
  KW_DECLARE_METHODS(IVuTabButton)
};

#define KW_METHODS_IVuControl(M, D) M(D, 191, SetFocus, (), ())

struct IVuControl : IVuElement {
  KW_INTERFACE(IVuElement, "{B4E1C2D7-5A93-4F08-8C6E-2D7F9A1B3E54}");  // stand-in id
  KW_DECLARE_METHODS(IVuControl)
};

namespace kw::vu {

// The user pushes (pushed TRUE) or releases the tab button of that name under tabCtrl. FALSE when
// tabCtrl is no tab control or has no such button.
bool PushTabButton(IVuElement* tabCtrl, std::u16string_view buttonName, BOOL pushed);

}  // namespace kw::vu
