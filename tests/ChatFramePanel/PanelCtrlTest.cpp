// The group chat window's panel control: it names its markup, and an activation of the window
// tells every chat-frame event extension that the group's window got the focus instead of reaching
// the host's control; every other event goes to the host's control unchanged.
#include <functional>

#include "ChatFrame/Group/ChatFramePanel/AppGroupChatFramePanelCtrl.h"
#include "ChatFrame/Group/ChatFramePanel/AppGroupChatFramePanelLogic.h"
#include "Frame/DllExports.h"
#include "Frame/PlatformCore.h"
#include "PanelTestSupport.h"
#include "kw/plinth/Journal.h"
#include "kw/plinth/KwDataBuild.h"
#include "kw/plinth/Perf.h"
#include "kw/vu/VuHost.h"

namespace panel {
namespace {

using kw::ComPtr;

// Both ids serve twice: as the class to make and as the interface to ask for. The control must
// therefore answer kCtrlId in QueryInterface as it does its ordinary interfaces.
constexpr GUID kCtrlId = "{EEBE1BAE-310C-4DAD-A1B7-05AF80668DE6}"_guid;
constexpr GUID kLogicId = "{87518BFE-9436-4F7B-ACB0-05E80B50215D}"_guid;

// The fixture makes a control wired to a logic and gives two views of it. Ctrl is the interface
// the panel calls go through, and Handler is the event interface, fetched by QueryInterface as a
// separate reference. A test that needs a control without the group logic makes the object itself
// instead of calling MakeCtrl.
class PanelCtrlTest : public PanelTest {
 protected:
  // A control whose logic is the host's default panel logic for the group.
  ComPtr<CAppGroupChatFramePanelCtrl> MakeCtrl(DWORD groupUin) {
    auto ctrl = kw::MakeObject<CAppGroupChatFramePanelCtrl>();
    ComPtr<IAppChatFramePanelLogic> logic;
    kw::GetHostCore()->CreateObject(IAppChatFramePanelLogic::iid, IAppChatFramePanelLogic::iid, logic.put_void());
    // The logic gets its type before the control gets the logic. The group number that the
    // extensions hear later comes from this chain: control, logic, type, uin.
    logic->Init(GroupType(groupUin).get(), 0);
    Ctrl(ctrl)->SetLogic(logic.get());
    // The logs are emptied last, so that the calls made while wiring do not appear in what a test
    // compares.
    kw::chatframe::ClearCallLog();
    kw::JournalClear();
    return ctrl;
  }
  static IAppChatFramePanelCtrl* Ctrl(const ComPtr<CAppGroupChatFramePanelCtrl>& ctrl) { return ctrl.get(); }
  static ComPtr<IAppChatFrameEventHandler> Handler(const ComPtr<CAppGroupChatFramePanelCtrl>& ctrl) {
    ComPtr<IAppChatFrameEventHandler> handler;
    Ctrl(ctrl)->QueryInterface(handler.put());
    return handler;
  }
};

TEST_F(PanelCtrlTest, NamesTheGroupMarkup) {
  auto ctrl = MakeCtrl(kGroup);
  // The string is handed over to the caller, who frees it with SysFreeString.
  BSTR markup = nullptr;
  EXPECT_EQ(Ctrl(ctrl)->GetDumlResource(&markup), S_OK);
  EXPECT_EQ(kw::BstrView(markup), u"platformduml:ChatFrame\\NewChatFrame.xml|GroupChatFramePanelCtrl");
  SysFreeString(markup);
  EXPECT_EQ(Ctrl(ctrl)->GetDumlResource(nullptr), E_INVALIDARG);
  EXPECT_TRUE(kw::chatframe::CallLog().empty()) << "the host's control is not asked";
}

TEST_F(PanelCtrlTest, AnswersItsInterfacesWithOneIdentity) {
  // The COM identity rule is checked here: whichever interface is asked for, asking that one for
  // IUnknown must lead to the same object.
  auto ctrl = MakeCtrl(kGroup);
  ComPtr<IUnknown> identity;
  ASSERT_EQ(Ctrl(ctrl)->QueryInterface(IUnknown::iid, identity.put_void()), S_OK);
  const IID answered[] = {kCtrlId,
                          IAppChatFramePanelCtrl::iid,
                          IAppChatFramePanelCtrlBase::iid,
                          IAppChatFrameCtrl::iid,
                          IVuElement::iid,
                          IVuVisualElement::iid,
                          IVuElementBase::iid,
                          IDispatch::iid,
                          IVuElementSecond::iid,
                          IVuElementThird::iid,
                          IVuEventSource::iid,
                          IAppChatView::iid,
                          IAppChatFrameEventHandler::iid,
                          IAppChatFrame::iid,
                          IProvideClassInfo::iid};
  for (const IID& iid : answered) {
    ComPtr<IUnknown> p;
    ASSERT_EQ(Ctrl(ctrl)->QueryInterface(iid, p.put_void()), S_OK) << kw::GuidToString(iid);
    EXPECT_TRUE(kw::SameObject(p.get(), identity.get())) << kw::GuidToString(iid);
  }
  ComPtr<IUnknown> other;
  // The control holds a panel logic but does not answer for it. The two remain separate COM
  // objects.
  EXPECT_EQ(Ctrl(ctrl)->QueryInterface(IAppChatFramePanelLogic::iid, other.put_void()), E_NOINTERFACE);
}

TEST_F(PanelCtrlTest, TheManagersIdsMakeTheModulesControlAndLogic) {
  // Class requests are routed to the module's own DllGetClassObject, so the ids are resolved by
  // the module's class table and not by a host default.
  kw::SetClassProvider([](REFCLSID clsid, REFIID riid, void** ppv) { return DllGetClassObject(clsid, riid, ppv); });
  ComPtr<IUnknown> ctrl, logic;
  ASSERT_TRUE(CreatePlatformObject(kCtrlId, kCtrlId, ctrl.put_void()));
  ASSERT_TRUE(CreatePlatformObject(kLogicId, kLogicId, logic.put_void()));
  // The journal keeps the order of creation, control first and logic second, and the word after
  // each id names who made the object.
  EXPECT_EQ(kw::JournalLines("chatframe.create"),
            (std::vector<std::string>{"{EEBE1BAE-310C-4DAD-A1B7-05AF80668DE6} module",
                                      "{87518BFE-9436-4F7B-ACB0-05E80B50215D} module"}));
  EXPECT_TRUE(ctrl.query<IAppChatFramePanelCtrl>());
  EXPECT_TRUE(logic.query<IAppChatFramePanelLogic>());
  // The control is an element and is closed explicitly before its last reference goes; the logic
  // needs no such call.
  ctrl.query<IVuElementBase>()->Close();
}

TEST_F(PanelCtrlTest, ActivationTellsTheExtensionsAndOtherEventsReachTheHostControl) {
  // A row is one event sent to the control. Exactly one of the two call lists is filled when the
  // event has an effect, and both are empty for a deactivation, which is swallowed.
  struct Row {
    const char* what;
    DWORD eventId;
    const char* data;  // record text, or null
    std::vector<std::string> extensionCalls;
    std::vector<std::string> hostCalls;
  };
  // The 4 is the focus code passed to the extensions (CF_GetFocus). It is unrelated to the window
  // event 4 in the last row, which goes to the host's control.
  const std::vector<std::string> focus{"OnEvent(5001, 4, null)"};
  // The flag counts as off when it is present and zero in its kind, so DWORD(0) and INT(0) behave
  // like the plain 0. INT(-1) is not zero and therefore activates, and so does a missing flag or a
  // missing record.
  const Row rows[] = {
      {"activation without a record", 0x89, nullptr, focus, {}},
      {"activation", 0x89, "{bActivate:1}", focus, {}},
      {"a record without the flag counts as activation", 0x89, "{dwOther:0}", focus, {}},
      {"deactivation", 0x89, "{bActivate:0}", {}, {}},
      // The host may give the flag as a number of another kind.
      {"deactivation as a DWORD", 0x89, "{bActivate:DWORD(0)}", {}, {}},
      {"deactivation as an INT", 0x89, "{bActivate:INT(0)}", {}, {}},
      {"activation as a DWORD", 0x89, "{bActivate:DWORD(1)}", focus, {}},
      {"activation as an INT", 0x89, "{bActivate:INT(-1)}", focus, {}},
      {"another event", 101, "{strText:\"x\"}", {}, {"PanelCtrl.HandleEvent(101, {strText:\"x\"})"}},
      {"another event without a record", 4, nullptr, {}, {"PanelCtrl.HandleEvent(4, null)"}},
  };
  auto ctrl = MakeCtrl(kGroup);
  auto handler = Handler(ctrl);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // One control serves all rows, so the log must be emptied before each event.
    kw::chatframe::ClearCallLog();
    // A failing extension does not stop the next one.
    auto first = RegisterChatFrameExt(E_FAIL);
    auto second = RegisterChatFrameExt();
    ComPtr<IKwData> data;
    // A null text leaves data empty, so the handler gets a null record, which is a different case
    // from a record without the flag.
    if (row.data) data = kw::ParseKwData(row.data).value;
    // The answer is S_OK even though the first extension returned E_FAIL: results of extensions do
    // not reach the caller.
    EXPECT_EQ(handler->HandleEvent(row.eventId, data.get()), S_OK);
    EXPECT_EQ(first->calls, row.extensionCalls);
    EXPECT_EQ(second->calls, row.extensionCalls);
    EXPECT_EQ(kw::chatframe::CallLog(), row.hostCalls);
    // Without this the extensions would still be registered when the next row registers its own
    // pair. The cast selects the interface pointer to be removed.
    kw::GetHostCore()->UnregisterSink(IChatFrameExt::iid, static_cast<IChatFrameExt*>(first.get()));
    kw::GetHostCore()->UnregisterSink(IChatFrameExt::iid, static_cast<IChatFrameExt*>(second.get()));
  }
}

TEST_F(PanelCtrlTest, TheFocusCallIsTimedUnderItsCallText) {
  auto ctrl = MakeCtrl(kGroup);
  auto ext = RegisterChatFrameExt();
  // Entries recorded while the control was made are dropped, so that the next event accounts for
  // all that is counted.
  kw::Perfs().Clear();
  ASSERT_EQ(Handler(ctrl)->HandleEvent(0x89, nullptr), S_OK);
  const auto perfs = kw::Perfs().Entries();
  // One call round leaves a pair of entries, Begin and End, which share the name up to the suffix.
  ASSERT_EQ(perfs.size(), 2u);
  const std::u16string name = u"*.ExtPt-CallExten<OnEvent(GetId(), ChatFrame::CF_GetFocus, 0)>";
  EXPECT_EQ(perfs[0].name.View(), name + u".Begin");
  EXPECT_EQ(perfs[1].name.View(), name + u".End");
  for (const auto& perf : perfs) {
    // File, line, level and function are compared as fixed values. Whoever changes what the
    // control records must change them here as well.
    EXPECT_EQ(perf.file.View(), u"App/Tessel/ChatFrame/Group/ChatFramePanel/AppGroupChatFramePanelCtrl");
    EXPECT_EQ(perf.line, 48);
    EXPECT_EQ(perf.level, 2);
    EXPECT_EQ(perf.function.View(), u"CAppGroupChatFramePanelCtrl::HandleEvent");
  }
}

TEST_F(PanelCtrlTest, WithoutAGroupTheExtensionsHearUinZero) {
  // Each row prepares a control from which no group number can be had, in a different way. The
  // focus call must still be made, with 0 in place of the number.
  struct Row {
    const char* what;
    std::function<void(IAppChatFramePanelCtrl*)> setUp;
  };
  const Row rows[] = {
      {"no logic", [](IAppChatFramePanelCtrl*) {}},
      {"a logic without a type",
       [](IAppChatFramePanelCtrl* ctrl) {
         // Init is left out on purpose, so the logic exists but has no type to give.
         ComPtr<IUnknown> logic;
         kw::GetHostCore()->CreateObject(IAppChatFramePanelLogic::iid, IAppChatFramePanelLogic::iid, logic.put_void());
         ctrl->SetLogic(logic.get());
       }},
      {"a discussion type",
       [](IAppChatFramePanelCtrl* ctrl) {
         ComPtr<IAppChatFramePanelLogic> logic;
         kw::GetHostCore()->CreateObject(IAppChatFramePanelLogic::iid, IAppChatFramePanelLogic::iid, logic.put_void());
         ComPtr<IUnknown> type;
         // The type does carry a number, 7001, but it is of the discussion kind. The expected uin
         // is 0 and not 7001, so the number of another kind of chat must not be passed off as a
         // group's.
         kw::chatframe::CreateChatFrameType(ChatFrame::CFChatType_Discuss, 7001, IRbChatFrameType::iid, type.put_void());
         logic->Init(type.get(), 0);
         ctrl->SetLogic(logic.get());
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // MakeCtrl is not used because it would attach a group logic to every control.
    auto ctrl = kw::MakeObject<CAppGroupChatFramePanelCtrl>();
    row.setUp(ctrl.get());
    auto ext = RegisterChatFrameExt();
    EXPECT_EQ(Handler(ctrl)->HandleEvent(0x89, nullptr), S_OK);
    EXPECT_EQ(ext->calls, std::vector<std::string>{"OnEvent(0, 4, null)"});
    kw::GetHostCore()->UnregisterSink(IChatFrameExt::iid, static_cast<IChatFrameExt*>(ext.get()));
  }
}

TEST_F(PanelCtrlTest, WithoutTheHostControlOnlyActivationWorks) {
  // The failure has to be set before the control is made, since the host's control is created
  // along with it. The module's control is still made, with a null inner control.
  kw::vu::SetCreateFailure(IAppChatFramePanelCtrl::iid, E_OUTOFMEMORY);
  auto ctrl = kw::MakeObject<CAppGroupChatFramePanelCtrl>();
  ASSERT_TRUE(ctrl);
  EXPECT_EQ(ctrl->GetInner(), nullptr);
  auto ext = RegisterChatFrameExt();
  auto handler = Handler(ctrl);
  // Event 101 would be forwarded and there is nothing to forward it to, so it fails. Activation is
  // handled by the control itself and succeeds.
  EXPECT_EQ(handler->HandleEvent(101, nullptr), E_FAIL);
  EXPECT_EQ(handler->HandleEvent(0x89, nullptr), S_OK);
  // The logic is reached through the host's control, so without that control the uin is 0.
  EXPECT_EQ(ext->calls, std::vector<std::string>{"OnEvent(0, 4, null)"});
  EXPECT_EQ(Ctrl(ctrl)->SetLogic(nullptr), E_FAIL);
  BSTR markup = nullptr;
  // The markup name is the control's own answer, so it is still given.
  EXPECT_EQ(Ctrl(ctrl)->GetDumlResource(&markup), S_OK);
  SysFreeString(markup);
}

}  // namespace
}  // namespace panel
