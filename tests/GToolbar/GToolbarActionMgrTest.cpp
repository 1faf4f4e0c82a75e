/*
 * Runs toolbar button records through the action manager and compares what each one causes. A
 * record goes in through DoAction; the effects come back from the log (counts), the list of opened
 * addresses, the journal of fired events and the calls that recording extensions write into one
 * shared vector. A tab opened this way also registers a sink, and later tests question that sink
 * as the chat window would. The manager is made through its class factory, and SetUp has to run
 * again after every platform reset, before extensions are added.
 */
#include "DataReport/GroupToolbarReport.h"
#include "Frame/PlatformServices.h"
#include "GToolbar/GToolbarActionMgr.h"
#include "GToolbarTestSupport.h"
#include "kw/chatframe/ChatFrameExtTab.h"
#include "kw/rbutil/SignAndUrl.h"
#include "kw/vu/VuElementExt.h"
#include "kw/vu/VuHost.h"
#include "support/HostileAddresses.h"

namespace gtb {
namespace {

using kw::ComPtr;

constexpr const char* kTab = "{6B3F7A52-1D0E-4C5B-9A8F-2E7D6C5B4A39}";
constexpr const char* kOther = "{0E8D7C6B-5A49-4837-A625-1F0E9D8C7B6A}";

std::string GuidText(const GUID& g) { return kw::GuidToString(g); }

// Journals every call as one line; answers the enable question and the control question when told.
class RecordingActionEvt : public kw::HostObject<IGToolbarActionEvt> {
 public:
  // The log is borrowed, not owned, and has to outlive the extension. Several extensions share one
  // vector, so the order of calls between them can be checked as well as the calls themselves.
  RecordingActionEvt(std::string name, std::vector<std::string>* log) : m_name(std::move(name)), m_log(log) {}
  HRESULT OnSetGroupSidebarEnable(DWORD uin, GUID extId, BOOL enable) override {
    m_log->push_back(m_name + " enable " + std::to_string(uin) + " " + GuidText(extId) + " " + std::to_string(enable));
    return S_OK;
  }
  // Writes the answer only for yes. Otherwise the caller's value stays as it was and the result is
  // still S_OK, so the caller has to look at the value and not at the result.
  HRESULT OnGetGroupSidebarEnable(DWORD, GUID, BOOL* enable) override {
    if (answerEnabled) *enable = TRUE;
    return S_OK;
  }
  HRESULT OnGetGroupSidebarCtrl(DWORD uin, GUID, IUnknown*, BSTR url, LONG width, IUnknown** control) override {
    m_log->push_back(m_name + " ctrl " + std::to_string(uin) + " " + Utf8(kw::BstrView(url)) + " " +
                     std::to_string(width));
    // Detach gives the new element's reference to the caller, who then has to release it.
    if (makeControl) *control = kw::vu::CreateElement(IVuElement::iid, u"tabPage").Detach();
    return S_OK;
  }
  HRESULT OnGToolbarButtonAction(DWORD uin, GUID extId) override {
    m_log->push_back(m_name + " click " + std::to_string(uin) + " " + GuidText(extId));
    return S_OK;
  }
  bool answerEnabled = false;
  bool makeControl = false;

 private:
  std::string m_name;
  std::vector<std::string>* m_log;
};

class ActionMgrTest : public ToolbarTest {
 protected:
  // Tests with tables call this again for each row after ResetPlatform, so everything a manager
  // needs on a fresh platform has to be set here.
  void SetUp() override {
    ToolbarTest::SetUp();
    kw::MapService(SID_GroupToolbarReport, CLSID_KwGroupToolbarReport);
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(S_OK, DllGetClassObject(CLSID_GToolbarActionMgr, IClassFactory::iid, factory.put_void()));
    ASSERT_EQ(S_OK, factory->CreateInstance(nullptr, IGToolbarActionMgr::iid, mgr.put_void()));
  }
  void TearDown() override {
    // The manager goes before the base fixture is torn down, in the reverse order of SetUp.
    mgr.reset();
    ToolbarTest::TearDown();
  }
  // Without a type the sink is registered with no filter. With one, the filter is a record such as
  // {info:[{type:"{GUID}"}]}, which decides who gets a typed click. The returned pointer lets a
  // test switch the extension's answers later; registration order is the order in which extensions
  // are called.
  ComPtr<RecordingActionEvt> AddExtension(const std::string& name, const char* type = nullptr) {
    auto ext = kw::MakeObject<RecordingActionEvt>(name, &calls);
    ComPtr<IKwData> filter;
    if (type) filter = kw::ParseKwData(std::string("{info:[{type:\"") + type + "\"}]}").value;
    kw::GetHostCore()->RegisterSink(IGToolbarActionEvt::iid, GUID_NULL, filter.get(), ext.get());
    return ext;
  }
  // Counts are read from the log by their tag, so other log lines of the same action do not
  // disturb the comparison.
  static std::vector<std::string> Counts() {
    std::vector<std::string> out;
    for (const auto& e : kw::Logs().Entries())
      if (e.tag.View() == u"groupdatareport") out.push_back(Utf8(e.text.View()));
    return out;
  }
  static std::vector<std::string> Opened() {
    std::vector<std::string> out;
    for (const auto& u : kw::OpenedUrls()) out.push_back(Utf8(u.url) + " " + std::to_string(u.modifyLevel));
    return out;
  }
  // The text has to be a valid GUID, since the parsed result is dereferenced without a check.
  // Gives null when no tab is registered under it.
  ComPtr<IVuElementExt> TabSink(const char* tab) {
    auto sinks = kw::GetRegisteredSinks<IVuElementExt>(IID_IAppChatFrameExtTab, *kw::GuidFromString(std::string(tab)));
    return sinks.empty() ? nullptr : sinks.front();
  }
  static ComPtr<IKwData> Info() { return kw::ParseKwData("{}").value; }

  ComPtr<IGToolbarActionMgr> mgr;
  std::vector<std::string> calls;
};

// The rows also fix the order inside DoAction. An empty or unusable param is refused before
// anything is counted, whereas a tab record with a bad guid is counted first (cType=7) and fails
// afterwards. A command that is no number still counts and succeeds.
TEST_F(ActionMgrTest, DoActionCountsThenRunsTheCommand) {
  struct Row {
    const char* name;
    std::string record;
    HRESULT hr;
    std::vector<std::string> counts, opened, fired, calls;
  };
  // The group is passed in as 1001 but counted under its code 5001; cType is the record's
  // reportId.
  const std::string count12 = "[GroupToolbarReport]GroupCode:5001,cType=12";
  const std::string tabFire = std::string("{8FE711E1-796A-46CB-B734-F31F962369BB} ") + kTab + " default {}";
  const Row rows[] = {
      {"url", "{id:\"3\", cmd:\"2\", param:\"http://h/a?g=$GROUPCODE$\", reportId:\"12\", guid:\"junk\"}", S_OK,
       {count12}, {"http://h/a?g=5001 0"}, {}, {}},
      {"empty param", "{id:\"3\", cmd:\"2\", param:\"\", reportId:\"12\"}", E_FAIL, {}, {}, {}, {}},
      {"no web url", "{id:\"3\", cmd:\"2\", param:\"file:///etc/passwd\", reportId:\"0\"}", E_FAIL, {}, {}, {}, {}},
      {"tab", std::string("{id:\"4\", cmd:\"1\", guid:\"") + kTab + "\", param:\"http://h/tab\", ei1:\"T\", reportId:\"\"}",
       S_OK, {}, {}, {tabFire},
       {std::string("a enable 1001 ") + kTab + " 1", std::string("b enable 1001 ") + kTab + " 1",
        std::string("c enable 1001 ") + kTab + " 1"}},
      {"tab without guid", "{id:\"4\", cmd:\"1\", guid:\"nope\", param:\"http://h/tab\", reportId:\"7\"}", E_FAIL,
       {"[GroupToolbarReport]GroupCode:5001,cType=7"}, {}, {}, {}},
      {"show tab", std::string("{id:\"5\", cmd:\"3\", param:\"") + kTab + "\"}", S_OK, {}, {}, {tabFire}, {}},
      {"show no tab", "{id:\"5\", cmd:\"3\", param:\"x\"}", E_FAIL, {}, {}, {}, {}},
      {"typed click", std::string("{id:\"6\", cmd:\"4\", param:\"") + kTab + "\"}", S_OK, {}, {}, {},
       {std::string("b click 1001 ") + kTab}},
      {"no command", "{id:\"8\", cmd:\"x\", param:\"p\", reportId:\"9\"}", S_OK,
       {"[GroupToolbarReport]GroupCode:5001,cType=9"}, {}, {}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    kw::ResetPlatform();
    // The vector belongs to the fixture and not to the platform, so the reset above does not empty
    // it.
    calls.clear();
    SetUp();
    AddExtension("a");
    // The same GUID as kTab in lower case: the typed click row, whose param is in upper case,
    // still finds b, so letter case does not matter to the match.
    AddExtension("b", "{6b3f7a52-1d0e-4c5b-9a8f-2e7d6c5b4a39}");
    AddExtension("c", kOther);
    ComPtr<IKwData> record = kw::ParseKwData(row.record).value;
    ASSERT_NE(nullptr, record);
    EXPECT_EQ(row.hr, mgr->DoAction(kGroup, record.get()));
    EXPECT_EQ(row.counts, Counts());
    EXPECT_EQ(row.opened, Opened());
    EXPECT_EQ(row.fired, kw::JournalLines("core.fire"));
    EXPECT_EQ(row.calls, calls);
  }
  // A zero group or a missing record is a caller's mistake and gives E_INVALIDARG; a record that
  // cannot be carried out gives E_FAIL.
  EXPECT_EQ(E_INVALIDARG, mgr->DoAction(0, kw::ParseKwData("{param:\"p\"}").value.get()));
  EXPECT_EQ(E_INVALIDARG, mgr->DoAction(kGroup, nullptr));
}

// DoAction gets 1001, yet the log has to show 5001, the group's code.
TEST_F(ActionMgrTest, TheActionLinesNameTheGroupByItsCode) {
  ASSERT_EQ(S_OK, mgr->DoAction(kGroup, kw::ParseKwData("{id:\"3\", cmd:\"2\", param:\"http://h/a\", reportId:\"12\"}")
                                            .value.get()));
  EXPECT_TRUE(Logged("DoAction group[5001] id[3] cmd[2]"));
  EXPECT_TRUE(Logged("GroupToolbar action data report: reportId[12]"));
}

// A tab answers only while the record that opened it has the command text "1" exactly.
TEST_F(ActionMgrTest, ATabWhoseCommandIsNotExactly1IsNotAnswered) {
  auto a = AddExtension("a");
  // Both answers are switched on, so the refusals below can only come from the command text and
  // not from a silent extension.
  a->answerEnabled = a->makeControl = true;
  const GUID tab = *kw::GuidFromString(std::string(kTab));
  // "01" still runs as command 1: DoAction succeeds and the tab's sink is registered. Only the
  // later questions compare the text itself.
  ASSERT_EQ(S_OK, mgr->DoAction(kGroup, kw::ParseKwData(std::string("{cmd:\"01\", guid:\"") + kTab +
                                                         "\", param:\"http://h/p\", ei1:\"Photos\"}")
                                            .value.get()));
  ComPtr<IVuElementExt> sink = TabSink(kTab);
  ASSERT_NE(nullptr, sink);
  ComPtr<IKwData> info = kw::ParseKwData("{dwUin:DWORD(1001)}").value;
  ComPtr<IKwData> props;
  EXPECT_EQ(E_FAIL, sink->GetProperties(tab, nullptr, info.get(), props.put()));
  ComPtr<IUnknown> parent = kw::vu::CreateElement(IVuElement::iid, u"parent");
  ComPtr<IVuElement> control;
  EXPECT_EQ(E_FAIL, sink->GetControl(tab, 0, info.get(), parent.get(), control.put()));
  // A tab event without its information is refused and tells nobody.
  calls.clear();
  EXPECT_EQ(E_INVALIDARG, sink->OnEvent(tab, 1, nullptr, nullptr));
  EXPECT_TRUE(calls.empty());
}

TEST_F(ActionMgrTest, TheUrlCommandOpensOnlyWebAddresses) {
  for (const AddressCase& c : HostileAddresses()) {
    SCOPED_TRACE(c.name);
    kw::ResetPlatform();
    SetUp();
    ComPtr<IKwData> record;
    ASSERT_TRUE(Util::Data::CreateKwData(record.put()));
    // The fields are set directly and not parsed from text, so an address with quotes or
    // backslashes reaches DoAction unchanged and needs no escaping.
    record->SetStr(u"cmd", u"2");
    record->SetStr(u"param", c.address.c_str());
    EXPECT_EQ(mgr->DoAction(kGroup, record.get()), c.web ? S_OK : E_FAIL);
    // An accepted address is opened exactly as given; a refused one opens nothing at all.
    EXPECT_EQ(Opened(), c.web ? std::vector<std::string>{Utf8(c.address) + " 0"} : std::vector<std::string>{});
  }
}

// Both records carry the same guid, so the second must replace the first one's data without adding
// a second sink for the same tab.
TEST_F(ActionMgrTest, ATabIsRegisteredOnceAndServesItsLastRecord) {
  const std::string first = std::string("{cmd:\"1\", guid:\"") + kTab + "\", param:\"http://h/1\", ei1:\"One\", ei2:\"120\"}";
  const std::string second = std::string("{cmd:\"1\", guid:\"") + kTab + "\", param:\"http://h/2\", ei1:\"Two\", ei2:\"240px\"}";
  ASSERT_EQ(S_OK, mgr->DoAction(kGroup, kw::ParseKwData(first).value.get()));
  ASSERT_EQ(S_OK, mgr->DoAction(kGroup, kw::ParseKwData(second).value.get()));
  EXPECT_EQ(1u, kw::GetRegistrations(IID_IAppChatFrameExtTab).size());
  // Showing the tab is fired for each action, even when it was registered before.
  EXPECT_EQ(2u, kw::JournalLines("core.fire").size());
  ComPtr<IUnknown> data;
  ASSERT_EQ(S_OK, mgr->GetExtData(*kw::GuidFromString(std::string(kTab)), data.put()));
  ComPtr<IKwData> record;
  data->QueryInterface(IKwData::iid, record.put_void());
  EXPECT_EQ("Two", Text(record.get(), u"ei1"));
  // A refusal leaves the caller's pointer null.
  for (const GUID& refused : {*kw::GuidFromString(std::string(kOther)), GUID_NULL}) {
    // Starts as a non-null junk value, so a null afterwards proves that GetExtData wrote it.
    IUnknown* out = reinterpret_cast<IUnknown*>(0x1);
    EXPECT_EQ(E_FAIL, mgr->GetExtData(refused, &out)) << kw::GuidToString(refused);
    EXPECT_EQ(out, nullptr) << kw::GuidToString(refused);
  }
  // The missing out pointer has to be noticed before the null is written through it.
  EXPECT_EQ(E_FAIL, mgr->GetExtData(GUID_NULL, nullptr));
  // Disconnect takes the tab off the point.
  ComPtr<IPlatformComponent> component;
  mgr->QueryInterface(IPlatformComponent::iid, component.put_void());
  EXPECT_EQ(S_OK, component->Disconnect());
  EXPECT_TRUE(kw::GetRegistrations(IID_IAppChatFrameExtTab).empty());
}

// The extensions' answers are switched on step by step, so each refusal and each success follows
// from one change. The record gives the title (ei1), the address (param) and the width (ei2); the
// group comes from dwUin in the window's information.
TEST_F(ActionMgrTest, TheTabAnswersTheWindow) {
  auto a = AddExtension("a");
  auto b = AddExtension("b");
  const GUID tab = *kw::GuidFromString(std::string(kTab));
  ASSERT_EQ(S_OK, mgr->DoAction(kGroup, kw::ParseKwData(std::string("{cmd:\"1\", guid:\"") + kTab +
                                                         "\", param:\"http://h/p\", ei1:\"Photos\", ei2:\"240\"}")
                                            .value.get()));
  calls.clear();
  ComPtr<IVuElementExt> sink = TabSink(kTab);
  ASSERT_NE(nullptr, sink);
  ComPtr<IKwData> info = kw::ParseKwData("{}").value;
  info->SetDWord(u"dwUin", kGroup);
  // Nobody says the tab is enabled: no properties.
  ComPtr<IKwData> props;
  EXPECT_EQ(E_FAIL, sink->GetProperties(tab, nullptr, info.get(), props.put()));
  // One yes is enough: a still leaves the question unanswered.
  b->answerEnabled = true;
  ASSERT_EQ(S_OK, sink->GetProperties(tab, nullptr, info.get(), props.put()));
  EXPECT_EQ("{text:\"Photos\", bShowCloseButton:1}", kw::DumpKwData(props.get()));
  EXPECT_EQ(E_INVALIDARG, sink->GetProperties(tab, nullptr, nullptr, props.put()));
  // Nobody makes the content: no control; the first one made is the tab's.
  ComPtr<IUnknown> parent = kw::vu::CreateElement(IVuElement::iid, u"parent");
  ComPtr<IVuElement> control;
  EXPECT_EQ(E_FAIL, sink->GetControl(tab, 0, info.get(), parent.get(), control.put()));
  a->makeControl = b->makeControl = true;
  ASSERT_EQ(S_OK, sink->GetControl(tab, 0, info.get(), parent.get(), control.put()));
  EXPECT_NE(nullptr, control);
  // a was registered first and is asked first. The address is the record's param and the width 240
  // its ei2.
  EXPECT_EQ("a ctrl 1001 http://h/p 240", calls.front());
  EXPECT_EQ(E_INVALIDARG, sink->GetControl(tab, 0, info.get(), nullptr, control.put()));
  // Closing the tab (event 1) switches it off everywhere; other events do nothing.
  calls.clear();
  // Event 2 stands for the events that are ignored: it succeeds, but no extension is called.
  EXPECT_EQ(S_OK, sink->OnEvent(tab, 2, nullptr, info.get()));
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(S_OK, sink->OnEvent(tab, 1, nullptr, info.get()));
  EXPECT_EQ((std::vector<std::string>{std::string("a enable 1001 ") + kTab + " 0",
                                      std::string("b enable 1001 ") + kTab + " 0"}),
            calls);
  // A tab the manager did not open is not answered.
  const GUID other = *kw::GuidFromString(std::string(kOther));
  // The question is put to the sink of the opened tab with another tab's id, so the sink has to
  // check the id it is given and not rely on where it was registered.
  EXPECT_EQ(E_FAIL, sink->GetProperties(other, nullptr, info.get(), props.put()));
  EXPECT_EQ(E_FAIL, sink->GetControl(other, 0, info.get(), parent.get(), control.put()));
}

}  // namespace
}  // namespace gtb
