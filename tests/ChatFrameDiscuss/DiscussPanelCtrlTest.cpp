// The discussion window's panel control: it names its markup and passes everything else, the
// window's events included, to the host's control.
#include "ChatFrame/Discuss/AppDiscussChatFramePanelCtrl.h"
#include "DiscussTestSupport.h"
#include "Frame/DllExports.h"
#include "Frame/PlatformCore.h"
#include "kw/chatframe/ChatFrameExt.h"
#include "kw/plinth/KwDataBuild.h"
#include "kw/vu/VuHost.h"

namespace discuss {
namespace {

using kw::ComPtr;

// Checks that the discussion panel control answers its own markup question itself and leaves the
// rest to a host control. A test makes a control, talks to it through its interfaces and then
// reads the host's call log: a line there proves that a call was passed on, an empty log that it
// was not. The log outlives a single call, so it is cleared just before the part that is measured.
// The fixture resets the platform and installs a small world around each test, and the class
// factory test reads the journal instead of the log.
constexpr GUID kCtrlId = "{2395498F-AEB9-408B-90BA-CCF25182B62A}"_guid;
constexpr GUID kLogicId = "{6868039D-6B94-4F49-B49E-0DA1D239A2F5}"_guid;

// Counts what the chat-frame event extensions are told.
class CountingChatFrameExt : public kw::HostObject<IChatFrameExt> {
 public:
  HRESULT OnEvent(DWORD, DWORD, IKwData*) override {
    ++events;
    return S_OK;
  }
  HRESULT OnComfirmCanCloseCF(DWORD, DWORD, BOOL*) override { return E_NOTIMPL; }
  int events = 0;
};

class DiscussPanelCtrlTest : public DiscussTest {
 protected:
  // The pointer is borrowed from the ComPtr, so it must not be kept longer than the control
  // itself.
  static IAppChatFramePanelCtrl* Ctrl(const ComPtr<CAppDiscussChatFramePanelCtrl>& ctrl) { return ctrl.get(); }
};

TEST_F(DiscussPanelCtrlTest, NamesTheDiscussionMarkup) {
  auto ctrl = kw::MakeObject<CAppDiscussChatFramePanelCtrl>();
  // Cleared after the control is made, so that nothing logged during construction counts against
  // the empty log expected below.
  kw::chatframe::ClearCallLog();
  BSTR markup = nullptr;
  EXPECT_EQ(Ctrl(ctrl)->GetDumlResource(&markup), S_OK);
  // The caller owns the returned string, so it is compared first and freed afterwards.
  EXPECT_EQ(kw::BstrView(markup), u"platformduml:ChatFrame\\NewChatFrame.xml|DiscussChatFramePanelCtrl");
  SysFreeString(markup);
  EXPECT_EQ(Ctrl(ctrl)->GetDumlResource(nullptr), E_INVALIDARG);
  EXPECT_TRUE(kw::chatframe::CallLog().empty()) << "the host's control is not asked";
  Ctrl(ctrl)->Close();
}

TEST_F(DiscussPanelCtrlTest, AnswersTheGroupControlsInterfacesWithOneIdentity) {
  auto ctrl = kw::MakeObject<CAppDiscussChatFramePanelCtrl>();
  ComPtr<IUnknown> identity;
  ASSERT_EQ(Ctrl(ctrl)->QueryInterface(IUnknown::iid, identity.put_void()), S_OK);
  // The class id stands among the interface ids because the control is also created with kCtrlId
  // as the requested interface, in the class factory test below.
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
    // COM requires one IUnknown per object. An interface handed straight from the inner host
    // control would show a different identity here.
    EXPECT_TRUE(kw::SameObject(p.get(), identity.get())) << kw::GuidToString(iid);
  }
  ComPtr<IUnknown> other;
  EXPECT_EQ(Ctrl(ctrl)->QueryInterface("{EEBE1BAE-310C-4DAD-A1B7-05AF80668DE6}"_guid, other.put_void()),
            E_NOINTERFACE);
  Ctrl(ctrl)->Close();
}

TEST_F(DiscussPanelCtrlTest, TheManagersIdsMakeTheModulesControlAndLogic) {
  // Sends class requests to the module's own factory. The word "module" in the journal lines below
  // shows that the objects came from there and not from the host's defaults.
  kw::SetClassProvider([](REFCLSID clsid, REFIID riid, void** ppv) { return DllGetClassObject(clsid, riid, ppv); });
  ComPtr<IUnknown> ctrl, logic;
  ASSERT_TRUE(CreatePlatformObject(kCtrlId, kCtrlId, ctrl.put_void()));
  ASSERT_TRUE(CreatePlatformObject(kLogicId, kLogicId, logic.put_void()));
  EXPECT_EQ(kw::JournalLines("chatframe.create"),
            (std::vector<std::string>{"{2395498F-AEB9-408B-90BA-CCF25182B62A} module",
                                      "{6868039D-6B94-4F49-B49E-0DA1D239A2F5} module"}));
  EXPECT_TRUE(ctrl.query<IAppChatFramePanelCtrl>());
  EXPECT_TRUE(logic.query<IAppChatFramePanelLogic>());
  // The control is a vu element and has to be closed; the logic only needs its reference released.
  ctrl.query<IVuElementBase>()->Close();
}

TEST_F(DiscussPanelCtrlTest, EveryEventReachesTheHostControlAndNoExtensionIsTold) {
  struct Row {
    const char* what;
    DWORD eventId;
    ComPtr<IKwData> data;
    std::string line;
  };
  // The log prints ids in decimal, so 0x89 appears as 137, and a missing record appears as null.
  const Row rows[] = {
      {"activation", 0x89, kw::MakeRecord({{u"bActivate", true}}), "PanelCtrl.HandleEvent(137, {bActivate:1})"},
      {"deactivation", 0x89, kw::MakeRecord({{u"bActivate", false}}), "PanelCtrl.HandleEvent(137, {bActivate:0})"},
      {"another event without a record", 12, nullptr, "PanelCtrl.HandleEvent(12, null)"},
  };
  auto ext = kw::MakeObject<CountingChatFrameExt>();
  // Registered before the control exists, so the extension would also count an event raised while
  // the control is being made.
  kw::GetHostCore()->RegisterSink(IChatFrameExt::iid, GUID_NULL, nullptr, static_cast<IChatFrameExt*>(ext.get()));
  auto ctrl = kw::MakeObject<CAppDiscussChatFramePanelCtrl>();
  ComPtr<IAppChatFrameEventHandler> handler;
  ASSERT_EQ(Ctrl(ctrl)->QueryInterface(handler.put()), S_OK);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    kw::chatframe::ClearCallLog();
    EXPECT_EQ(handler->HandleEvent(row.eventId, row.data.get()), S_OK);
    // The log was cleared for this row, so a list of exactly one line proves that the event was
    // passed on once, with its id and record unchanged.
    EXPECT_EQ(kw::chatframe::CallLog("PanelCtrl"), std::vector<std::string>{row.line});
  }
  EXPECT_EQ(ext->events, 0);
  Ctrl(ctrl)->Close();
}

TEST_F(DiscussPanelCtrlTest, WithoutTheHostControlForwardedCallsFail) {
  // Set before the control is made, so its attempt to create the host control fails whenever it
  // comes.
  kw::vu::SetCreateFailure(IAppChatFramePanelCtrl::iid, E_FAIL);
  auto ctrl = kw::MakeObject<CAppDiscussChatFramePanelCtrl>();
  ComPtr<IAppChatFrameEventHandler> handler;
  // The handler interface is answered even without a host control; the failure shows only when a
  // call has to be passed on.
  ASSERT_EQ(Ctrl(ctrl)->QueryInterface(handler.put()), S_OK);
  EXPECT_EQ(handler->HandleEvent(0x89, nullptr), E_FAIL);
  ComPtr<IUnknown> logic;
  EXPECT_EQ(Ctrl(ctrl)->GetLogic(logic.put()), E_FAIL);
  // Its own answer does not need the host.
  BSTR markup = nullptr;
  EXPECT_EQ(Ctrl(ctrl)->GetDumlResource(&markup), S_OK);
  SysFreeString(markup);
}

}  // namespace
}  // namespace discuss
