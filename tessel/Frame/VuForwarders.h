// The forwarders of CVuDelegatingBase, generated from each host interface's method list: one line
// per interface that a module class may decorate (primary layers) and one per secondary interface
// of the forwarding table (via layers). A class decorating an interface without a line here does
// not compile; add the line.
#pragma once

#include "Include/IGroupTipInternalCtrl.h"
#include "kw/chatframe/ChatFrameExt.h"
#include "kw/chatframe/ChatFramePanel.h"
#include "kw/chatframe/ChatFrameType.h"
#include "kw/chatframe/ChatSession.h"
#include "kw/chatframe/DiscussLogics.h"
#include "kw/chatframe/SubCtrls.h"
#include "kw/chatframe/SubLogics.h"
#include "kw/vu/VuIE.h"
#include "kw/vu/VuKinds.h"
#include "kw/vu/VuToolbarExtLogic.h"

// Slot N of the inner object, same arguments.
#define KW_VU_FORWARD_PRIMARY(Itf, slot, name, params, args)                                      \
  HRESULT name params override {                                                                  \
    return this->template Forward_Slot<slot>([&](auto* in) { return static_cast<Itf*>(in)->name args; }); \
  }

// Slot N of the inner's Itf, reached by QueryInterface for the call.
#define KW_VU_FORWARD_VIA(Itf, slot, name, params, args) \
  HRESULT name params override {                         \
    return this->template ForwardVia<Itf, slot>([&](Itf* via) { return via->name args; }); \
  }

// Specialises PrimaryLayer for one interface with a mixin. Layer<Base> derives from whatever Base
// it is given, passes Base's constructors through and adds one override per entry of the
// interface's method list, each handing its compile-time slot number to Forward_Slot. Because the
// generated methods are marked override, Base must already inherit the interface with identical
// signatures, so a list entry that drifts from the declaration stops the build. Base is a
// dependent type, hence "this->template" in the forwarder. Expand it once per interface, inside
// the namespace of the PrimaryLayer template: a second line for the same interface would be a
// redefinition.
#define KW_VU_PRIMARY_LAYER(Itf)                                  \
  template <>                                                     \
  struct PrimaryLayer<Itf> {                                      \
    template <class Base>                                         \
    class Layer : public Base {                                   \
     public:                                                      \
      using Base::Base;                                           \
      KW_FOR_EACH_METHOD(Itf, KW_VU_FORWARD_PRIMARY, Itf)         \
    };                                                            \
  };

// Does for ViaLayer what the macro above does for PrimaryLayer, and also sets kHasViaLayer for the
// interface to true, so templates can ask at compile time whether a via layer exists. Flag and
// layer come from one expansion and so cannot disagree. The lambda receives an Itf pointer from
// ForwardVia, so no cast is needed, unlike in the primary forwarder. Layers can be stacked, one
// being the Base of the next; a method in an outer layer then overrides every inherited virtual
// with the same name and parameters, including one an inner layer already forwards, so stacking
// order decides which route such a call takes.
#define KW_VU_VIA_LAYER(Itf)                                      \
  template <>                                                     \
  inline constexpr bool kHasViaLayer<Itf> = true;                 \
  template <>                                                     \
  struct ViaLayer<Itf> {                                          \
    template <class Base>                                         \
    class Layer : public Base {                                   \
     public:                                                      \
      using Base::Base;                                           \
      KW_FOR_EACH_METHOD(Itf, KW_VU_FORWARD_VIA, Itf)             \
    };                                                            \
  };

namespace VuDelegation {

// ---- the element chain and the element kinds -----------------------------------------------------
KW_VU_PRIMARY_LAYER(IVuElementBase)
KW_VU_PRIMARY_LAYER(IVuVisualElement)
KW_VU_PRIMARY_LAYER(IVuElement)
KW_VU_PRIMARY_LAYER(IVuButton)
KW_VU_PRIMARY_LAYER(IVuDropDownButton)
KW_VU_PRIMARY_LAYER(IVuToolBar)
KW_VU_PRIMARY_LAYER(IVuMenu)
KW_VU_PRIMARY_LAYER(IVuMenuItem)
KW_VU_PRIMARY_LAYER(IVuImage)
KW_VU_PRIMARY_LAYER(IVuPanel)
KW_VU_PRIMARY_LAYER(IVuLabel)
KW_VU_PRIMARY_LAYER(IVuHeadButton)
KW_VU_PRIMARY_LAYER(IVuFrame)
KW_VU_PRIMARY_LAYER(IVuRichEdit)
KW_VU_PRIMARY_LAYER(IVuMemberList)
KW_VU_PRIMARY_LAYER(IVuWebBrowser)
KW_VU_PRIMARY_LAYER(IVuIE)
KW_VU_PRIMARY_LAYER(IGroupTipInternalCtrl)

// ---- chat-frame parts ------------------------------------------------------------------------------
KW_VU_PRIMARY_LAYER(IAppChatFrameComponent)
KW_VU_PRIMARY_LAYER(IAppChatFrameLogic)
KW_VU_PRIMARY_LAYER(IAppChatFramePanelLogic)
KW_VU_PRIMARY_LAYER(IAppChatFrameCtrl)
KW_VU_PRIMARY_LAYER(IAppChatFramePanelCtrlBase)
KW_VU_PRIMARY_LAYER(IAppChatFramePanelCtrl)
KW_VU_PRIMARY_LAYER(IRbChatFrameType)
KW_VU_PRIMARY_LAYER(IRbChatFrameTypeEx)
KW_VU_PRIMARY_LAYER(IRbGroupChatFrameType)
KW_VU_PRIMARY_LAYER(IRbDiscussChatFrameType)
KW_VU_PRIMARY_LAYER(IRbCampusGroupChatFrameType)
KW_VU_PRIMARY_LAYER(IRbChatSession)
KW_VU_PRIMARY_LAYER(IAppChatFrameProfileCtrlLogic)
KW_VU_PRIMARY_LAYER(IAppGroupProfileCtrlLogic)
KW_VU_PRIMARY_LAYER(IAppChatMsgLogic)
KW_VU_PRIMARY_LAYER(IAppGroupChatMsgLogic)
KW_VU_PRIMARY_LAYER(IAppChatFrameToolbarCtrlLogic)
KW_VU_PRIMARY_LAYER(IAppGroupToolbarCtrlLogic)
KW_VU_PRIMARY_LAYER(IAppGroupChatFramePromptCtrlLogic)
KW_VU_PRIMARY_LAYER(IAppChatFrameSideBarLogic)
KW_VU_PRIMARY_LAYER(IAppGroupSideBarLogic)
KW_VU_PRIMARY_LAYER(IAppChatFrameQuickbarLogic)
KW_VU_PRIMARY_LAYER(IAppGroupQuickbarLogic)
KW_VU_PRIMARY_LAYER(IAppChatFrameSubLogicA)
KW_VU_PRIMARY_LAYER(IAppChatFrameSubLogicB)
KW_VU_PRIMARY_LAYER(IAppDiscussChatMsgLogic)
KW_VU_PRIMARY_LAYER(IAppDiscussSideBarLogic)
KW_VU_PRIMARY_LAYER(IAppDiscussProfileCtrlLogic)
KW_VU_PRIMARY_LAYER(IAppChatFrameProfileCtrl)
KW_VU_PRIMARY_LAYER(IAppChatMsgCtrl)
KW_VU_PRIMARY_LAYER(IAppChatFrameToolbarCtrl)
KW_VU_PRIMARY_LAYER(IAppChatFrameSubCtrlA)
KW_VU_PRIMARY_LAYER(IAppChatFrameSubCtrlB)
KW_VU_PRIMARY_LAYER(IAppChatFramePromptCtrl)
KW_VU_PRIMARY_LAYER(IAppChatFrameSideBarCtrl)
KW_VU_PRIMARY_LAYER(IVuExtElementBase)
KW_VU_PRIMARY_LAYER(IVuExtElement)
KW_VU_PRIMARY_LAYER(IVuToolbarExtLogic)

// ---- the secondary interfaces of the forwarding table ---------------------------------------------
KW_VU_VIA_LAYER(IVuElementSecond)
KW_VU_VIA_LAYER(IVuElementThird)
KW_VU_VIA_LAYER(IVuEventSource)
KW_VU_VIA_LAYER(IAppChatView)
KW_VU_VIA_LAYER(IAppChatFrameEventHandler)
KW_VU_VIA_LAYER(IAppChatFrame)
KW_VU_VIA_LAYER(IRbChatSessionSecond)

}  // namespace VuDelegation
