// The campus extension manager: the contact tip's campus title, section and refresh, the campus
// flag's properties and clicks, the side-bar tab with the dynamic-information element, the tab a
// campus chat window opens on (page age, chat-frame event 15, page updates) and the "webpresence"
// link.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "CampusGroup/CampusGroupExtMgr.h"
#include "Frame/DllExports.h"
#include "Frame/PlatformCore.h"
#include "Include/ICampusGroupDynInfoCtrl.h"
#include "Include/ICampusGroupInfoMgr.h"
#include "Include/ICampusGroupUserInfoMgr.h"
#include "Include/ICampusGroupUserTipCtrl.h"
#include "kw/basalt/Contact.h"
#include "kw/basalt/World.h"
#include "kw/core/DataReportExt.h"
#include "kw/core/HostCore.h"
#include "kw/plinth/Clock.h"
#include "kw/plinth/FS.h"
#include "kw/plinth/Journal.h"
#include "kw/plinth/KwDataBuild.h"
#include "kw/plinth/KwDataText.h"
#include "kw/plinth/Platform.h"
#include "kw/plinth/TextConvert.h"
#include "kw/rbutil/ChatSessionCalls.h"
#include "kw/services/KwUserDataStore.h"
#include "kw/services/MxObjectCall.h"
#include "kw/services/UserStores.h"
#include "kw/vu/VuElementExt.h"
#include "kw/vu/VuElementImpl.h"
#include "kw/vu/VuHost.h"
#include "support/ServiceFakes.h"
#include "support/ReportRecorder.h"

namespace {

using kw::ComPtr;

// The signed-in account of the test world. It has no campus flag set, so it also serves as the
// unlit member in the flag tests.
constexpr DWORD kSelf = 10001;
constexpr DWORD kMember = 10002;
constexpr DWORD kCampus = 5001;
// Differs from the group's uin 5001 so that the link test can tell a lookup by code from one by
// uin.
constexpr DWORD kCampusCode = 100001;
// In the test world but not marked as campus, so a refusal for it comes from the campus check and
// not from an unknown group.
constexpr DWORD kPlain = 5002;
// The tab id expected when the campus page is fresh; the other choice in these tests is
// "GroupControl".
const char kCampusTab[] = "{E93268B3-1B64-4002-AEA0-11BA5CCA452B}";

// The campus member info service: a record per member that was given one.
class FakeUserInfoMgr : public kw::HostObject<ICampusGroupUserInfoMgr> {
 public:
  // Notes the ask before anything else, with " forced" added for a forced one, so tests can check
  // both how often the manager asks and that it does not force a download.
  HRESULT GetUserInfo(DWORD group, DWORD uin, IKwData** info, BOOL force) override {
    asks.push_back(std::to_string(group) + "/" + std::to_string(uin) + (force ? " forced" : ""));
    if (!info) return E_POINTER;
    *info = nullptr;
    // The temporary copy takes a reference of its own and Detach passes that one to the caller, so
    // the record stays here for the next ask. Other members get S_OK with a null record, the same
    // answer as for data that has not arrived.
    if (uin == kMember && record) *info = ComPtr<IKwData>(record).Detach();
    return S_OK;
  }
  HRESULT GetUserHead(DWORD, DWORD, BSTR*, BOOL) override { return E_NOTIMPL; }
  HRESULT GetUserAlbumPhoto(DWORD, DWORD, DWORD, BSTR*, BOOL) override { return E_NOTIMPL; }
  HRESULT GetCardInfoIE(DWORD, DWORD, BSTR*, BOOL) override { return E_NOTIMPL; }
  ComPtr<IKwData> record;
  std::vector<std::string> asks;
};

// The campus member section as the manager sees it: an element that records its member.
class FakeTipCtrl : public kw::vu::CVuElementImpl<ICampusGroupUserTipCtrl> {
 public:
  FakeTipCtrl() : CVuElementImpl("CampusTipCtrl") {}
  // Keeps the pair as "group/uin" text, which shows in one comparison that the two numbers were
  // not swapped.
  HRESULT SetMember(DWORD group, DWORD uin) override {
    member = std::to_string(group) + "/" + std::to_string(uin);
    return S_OK;
  }
  std::string member;
};

using fakes::RecordingReportExt;

// The client's parameters object of a protocol link.
class FakeObjectParams : public kw::HostObject<IKwObjectParams> {
 public:
  explicit FakeObjectParams(const char16_t* value) : value_(value) {}
  // Answers S_OK with an empty value for an unknown name or a missing parameter, so the code under
  // test has to look at the variant's type and not just at the result.
  HRESULT GetParam(VARIANT name, VARIANT* value) override {
    VariantInit(value);
    if (name.vt != VT_BSTR || kw::BstrView(name.bstrVal) != u"WebPresencePara" || !value_) return S_OK;
    value->vt = VT_BSTR;
    // A fresh string for each call, because the receiver of a VARIANT frees its BSTR with
    // VariantClear.
    value->bstrVal = SysAllocString(value_);
    return S_OK;
  }

 private:
  // Borrowed, not copied: the text must outlive the object. The string literals in the case table
  // do.
  const char16_t* value_;
};

class CampusExtMgrTest : public ::testing::Test {
 protected:
  // Order matters here: the world, the class provider, the mapped services and the report sink are
  // all in place before the manager connects. Connect is therefore already done when a test body
  // starts.
  void SetUp() override {
    kw::ResetPlatform();
    ASSERT_TRUE(kw::WorldBuilder()
                    .Account(kSelf, u"Me")
                    .Keys(u"SIGN32", u"CK")
                    .Group(kCampus, kCampusCode, u"Campus")
                    .Campus()
                    .Group(kPlain, 100002, u"Plain")
                    .Install());
    // Sends class requests to the module's own DllGetClassObject, so the dynamic-information
    // element mapped below is the real one and not a fake.
    kw::SetClassProvider([](REFCLSID clsid, REFIID riid, void** ppv) { return DllGetClassObject(clsid, riid, ppv); });
    kw::MapUserStoreServices(kSelf);
    kw::MapObject(ICampusGroupDynInfoCtrl::iid, CLSID_KwCampusGroupDynInfoCtrl);
    // Keeps the section made last in tip, so a test can look at the element the manager asked the
    // platform for. The lambda captures the fixture and is usable just as long as it lives.
    kw::MapObject(ICampusGroupUserTipCtrl::iid, [this](REFIID riid, void** out) {
      tip = kw::MakeObject<FakeTipCtrl>();
      return static_cast<ICampusGroupUserTipCtrl*>(tip.get())->QueryInterface(riid, out);
    });
    users = fakes::InstallService<FakeUserInfoMgr, ICampusGroupUserInfoMgr>();
    // Without this service the dynamic-information element has no page to show. The tab test
    // relies on GetControl still handing the element out.
    fakes::MapMissingService(ICampusGroupInfoMgr::iid);
    reports = kw::MakeObject<RecordingReportExt>();
    // Collects the ids reported during a test in order, so tests can check that a click reports
    // once and with the right id.
    kw::GetHostCore()->RegisterSink(IKwDataReportExt::iid, GUID_NULL, nullptr, reports.get());
    mgr = kw::MakeObject<CKwCampusGroupExtMgr>();
    ASSERT_EQ(mgr->Connect(), S_OK);
  }
  // The manager and the section are let go before the platform is reset, so they are released
  // while the services they were set up with are still there.
  void TearDown() override {
    mgr = nullptr;
    tip = nullptr;
    kw::ResetPlatform();
  }

  // Gives null when GetSink hands out nothing or an object that is not an IVuElementExt, so
  // callers can test the result directly.
  ComPtr<IVuElementExt> Sink(REFIID point) {
    ComPtr<IUnknown> sink;
    EXPECT_EQ(mgr->GetSink(point, 0, 0, sink.put()), S_OK);
    return sink ? sink.query<IVuElementExt>() : nullptr;
  }
  // Builds a record from the same text form that Dump prints. Text that does not parse fails the
  // test and shows the parser's error.
  static ComPtr<IKwData> Record(const std::string& text) {
    auto parsed = kw::ParseKwData(text);
    EXPECT_TRUE(parsed.value) << text << ": " << parsed.error;
    return parsed.value;
  }
  // Gives a missing record a text of its own, so a comparison fails with a readable difference.
  static std::string Dump(IKwData* data) { return data ? kw::DumpKwData(data) : "null"; }
  // Writes the stamp where SelectCampusTab looks for it. Without a stamp the record is still
  // created, which keeps "record without a time" apart from "no record at all": the first selects
  // a tab, the second fails.
  void StorePageStamp(DWORD group, std::optional<DWORD> stamp) {
    ComPtr<IKwUserDataStore> service;
    ASSERT_TRUE(GetPlatformService(IKwUserDataStore::iid, service.put()));
    ComPtr<IKwDataStore> store;
    ASSERT_EQ(service->OpenStore(u"CampusGroup", u"CampusInfo", store.put()), S_OK);
    ComPtr<IKwData> record;
    ASSERT_EQ(store->GetOrCreateRecord(group, record.put()), S_OK);
    if (stamp) record->SetDWord(u"dwDynInfoIELastUpdateTime", *stamp);
  }
  // One line per choice as "uin chatType tab", oldest first, for all choices since the platform
  // was reset. Tests compare the last entry or the running count.
  static std::vector<std::string> Tabs() {
    std::vector<std::string> out;
    for (const auto& t : kw::SelectedSidebarTabs())
      out.push_back(std::to_string(t.uin) + " " + std::to_string(t.chatType) + " " + Util::Convert::WSToUtf8(t.tab));
    return out;
  }

  ComPtr<CKwCampusGroupExtMgr> mgr;
  ComPtr<FakeUserInfoMgr> users;
  ComPtr<FakeTipCtrl> tip;
  ComPtr<RecordingReportExt> reports;
};

TEST_F(CampusExtMgrTest, GetSinkHandsOutTheFourAdaptersAndNothingElse) {
  for (const GUID& point : {ContactTipExtPoint, ContactTipFlagExtPoint, SidebarTabExtPoint}) EXPECT_TRUE(Sink(point));
  ComPtr<IUnknown> call;
  EXPECT_EQ(mgr->GetSink(IKwMxObjectCall::iid, 0, 0, call.put()), S_OK);
  EXPECT_TRUE(call.query<IKwMxObjectCall>());
  // Any other interface answers 0 and hands nothing out.
  IUnknown* other = reinterpret_cast<IUnknown*>(0x1);
  // The pointer starts as a non-null dummy, so finding null afterwards proves that GetSink cleared
  // it and did not just leave it alone.
  EXPECT_EQ(mgr->GetSink(IChatFrameExt::iid, 0, 0, &other), S_OK);
  EXPECT_EQ(other, nullptr);
  EXPECT_EQ(mgr->GetSink(ContactTipExtPoint, 0, 0, nullptr), E_POINTER);
}

// ---- the contact tip ---------------------------------------------------------------------------

TEST_F(CampusExtMgrTest, TheCampusTitleNeedsACampusGroupAndTitles) {
  auto tipExt = Sink(ContactTipExtPoint);
  // The refusals differ in one point each from the last case, which has the right key, a campus
  // group and a title list with one entry. An empty list counts the same as no list.
  struct Case {
    const char* name;
    GUID key;
    std::string context;
    const char* record;  // the member's record; null: none
    HRESULT result;
  } cases[] = {
      {"foreign key", CampusVasFlagKey, "{dwGroupID:5001, dwUin:10002}", "{KwArrayTitleInfo:[{nType:1}]}", E_FAIL},
      {"not a campus group", CampusContactTipKey, "{dwGroupID:5002, dwUin:10002}", "{KwArrayTitleInfo:[{nType:1}]}",
       E_FAIL},
      {"no member record yet", CampusContactTipKey, "{dwGroupID:5001, dwUin:10002}", nullptr, E_FAIL},
      {"no titles", CampusContactTipKey, "{dwGroupID:5001, dwUin:10002}", "{strName:\"x\"}", E_FAIL},
      {"an empty title list", CampusContactTipKey, "{dwGroupID:5001, dwUin:10002}", "{KwArrayTitleInfo:[]}", E_FAIL},
      {"a title", CampusContactTipKey, "{dwGroupID:5001, dwUin:10002}", "{KwArrayTitleInfo:[{nType:1}]}", S_OK},
  };
  // The foreign key and the plain group are refused before the member service is asked, so six
  // calls leave four asks.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    users->record = c.record ? Record(c.record) : nullptr;
    // The out starts stale: a refusal leaves it null.
    IKwData* out = reinterpret_cast<IKwData*>(0x1);
    // A raw pointer is passed because the out has to start with a dummy value, which a ComPtr
    // would try to release.
    EXPECT_EQ(tipExt->GetProperties(c.key, nullptr, Record(c.context).get(), &out), c.result);
    ComPtr<IKwData> props;
    // Takes over the reference only if the call wrote the out; attaching the untouched dummy would
    // make the ComPtr release an invalid address.
    if (out != reinterpret_cast<IKwData*>(0x1)) props.Attach(out);
    if (c.result != S_OK) EXPECT_EQ(out, nullptr);
    if (c.result == S_OK)
      EXPECT_EQ(Dump(props.get()),
                "{strText:\"Campus information\", strTexture:\"platformres:CampusGroup\\\\VASFlagEnable.png\", "
                "bTextAsLink:1}");
    else
      EXPECT_FALSE(props);
  }
  // The stored record is asked for, never a forced download; only for campus groups and the key.
  EXPECT_EQ(users->asks, std::vector<std::string>(4, "5001/10002"));
  ComPtr<IKwData> props;
  // Missing arguments and a missing member service answer E_INVALIDARG, unlike the E_FAIL for a
  // key or group that is not the manager's.
  EXPECT_EQ(tipExt->GetProperties(CampusContactTipKey, nullptr, nullptr, props.put()), E_INVALIDARG);
  EXPECT_EQ(tipExt->GetProperties(CampusContactTipKey, nullptr, Record("{dwGroupID:5001}").get(), nullptr),
            E_INVALIDARG);
  fakes::MapMissingService(ICampusGroupUserInfoMgr::iid);
  EXPECT_EQ(tipExt->GetProperties(CampusContactTipKey, nullptr, Record("{dwGroupID:5001, dwUin:10002}").get(),
                                  props.put()),
            E_INVALIDARG);
}

TEST_F(CampusExtMgrTest, TheCampusSectionIsTheMemberControl) {
  auto tipExt = Sink(ContactTipExtPoint);
  auto panel = kw::vu::CreateElement(IVuPanel::iid, u"tip");
  ComPtr<IVuElement> control;
  EXPECT_EQ(tipExt->GetControl(CampusContactTipKey, 0, Record("{dwGroupID:5001, dwUin:10002}").get(), panel.get(),
                               control.put()),
            S_OK);
  // tip is filled by the mapping in SetUp, so this also shows that the section was made through
  // the platform.
  ASSERT_TRUE(control && tip);
  // The manager passes the context's group and uin on to the section; without that call the text
  // would be empty.
  EXPECT_EQ(tip->member, "5001/10002");
  EXPECT_TRUE(kw::vu::FindByPath(panel.get(), u"").get());
  ComPtr<IVuElement> none;
  // A plain group is refused with E_FAIL and a missing context with E_INVALIDARG, and neither may
  // hand out an element.
  EXPECT_EQ(tipExt->GetControl(CampusContactTipKey, 0, Record("{dwGroupID:5002, dwUin:10002}").get(), panel.get(),
                               none.put()),
            E_FAIL);
  EXPECT_EQ(tipExt->GetControl(CampusContactTipKey, 0, nullptr, panel.get(), none.put()), E_INVALIDARG);
  EXPECT_FALSE(none);
  IVuElement* foreign = reinterpret_cast<IVuElement*>(0x1);
  EXPECT_EQ(tipExt->GetControl(CampusVasFlagKey, 0, Record("{dwGroupID:5001, dwUin:10002}").get(), panel.get(),
                               &foreign),
            E_FAIL);
  EXPECT_EQ(foreign, nullptr) << "a foreign key leaves the out null";
}

TEST_F(CampusExtMgrTest, AnEventOfTheSectionOpensTheMemberPageAndReports) {
  auto tipExt = Sink(ContactTipExtPoint);
  // Any journal line here reads group, uin, page type, extra text. The section opens type 11 with
  // the group given, whereas a click on the flag opens type 6 or 7 with group 0.
  EXPECT_EQ(tipExt->OnEvent(CampusContactTipKey, 1, nullptr, Record("{dwGroupID:5001, dwUin:10002}").get()), S_OK);
  EXPECT_EQ(kw::JournalLines("url.jump-campus-member"), (std::vector<std::string>{"5001 10002 11 \"\""}));
  EXPECT_EQ(reports->ids, (std::vector<std::string>{"FBEE68DD-1051-4B0C-865C-8CDEDB92E428"}));
  EXPECT_EQ(tipExt->OnEvent(CampusContactTipKey, 1, nullptr, Record("{dwGroupID:5002, dwUin:10002}").get()), E_FAIL);
  EXPECT_EQ(tipExt->OnEvent(CampusVasFlagKey, 1, nullptr, Record("{dwGroupID:5001, dwUin:10002}").get()), E_FAIL);
  // Still one line: the plain group and the foreign key opened no page.
  EXPECT_EQ(kw::JournalLines("url.jump-campus-member").size(), 1u);
}

TEST_F(CampusExtMgrTest, NewMemberInfoAsksTheContactTipAgain) {
  ComPtr<IKwCore> core;
  ASSERT_TRUE(Util::Core::GetPlatformCore(core.put()));
  // Plays the part of the member info service by calling the registered listeners directly. With
  // no listener the loop would do nothing, and the journal check below would then fail.
  for (const auto& sink : kw::CollectExtensionsOf<ICampusGroupUserInfoEvt>(core.get(), ICampusGroupUserInfoEvt::iid))
    EXPECT_EQ(sink->OnCampusGroupUserInfoUpdate(kCampus, kMember, nullptr), S_OK);
  EXPECT_EQ(kw::JournalLines("core.fire"),
            (std::vector<std::string>{"{FC924F13-E8D0-47CE-94E6-6B2B9B6BEB26} {9FB1F3DD-A43E-4473-972B-C12ADF02F1A3} "
                                      "default {dwUin:10002, dwGroupID:5001}"}));
}

// ---- the campus flag ---------------------------------------------------------------------------

TEST_F(CampusExtMgrTest, TheFlagPropertiesFollowTheFlagAndTheContainer) {
  // Lights the member's campus flag. The same call is not made for kSelf, which gives the table a
  // lit and an unlit member.
  kw::SetVASFlag(kMember, 103, true);
  auto flagExt = Sink(ContactTipFlagExtPoint);
  const std::string lit = "bLighting:1, nFlagType:0, dwMaskFlagKey:38, toolTip:\"Campus member\", "
                          "texture:\"platformres:CampusGroup\\\\VASFlagEnable.png\"";
  const std::string unlit = "bLighting:0, nFlagType:0, dwMaskFlagKey:38, toolTip:\"Campus member\", "
                            "texture:\"platformres:CampusGroup\\\\VASFlagDisable.png\"";
  // The container type decides exposalId. In container 2 the id depends on whether the flag is
  // lit, container 1 has an id of its own for the lit flag, and with type 3 or no type the
  // property is left out altogether.
  struct Case {
    std::string context;
    std::string props;
  } cases[] = {
      {"{dwUin:10002, dwContainType:2}", lit + ", exposalId:\"4C75A10F-2BEB-4E8F-BD6F-22CF40C1890A\""},
      {"{dwUin:10001, dwContainType:2}", unlit + ", exposalId:\"83EC57E9-CD24-470E-B13A-01312C808B6B\""},
      {"{dwUin:10002, dwContainType:1}", lit + ", exposalId:\"F0D0E8AB-2BF4-4D98-B068-F42CF1EBAA3E\""},
      {"{dwUin:10002, dwContainType:3}", lit},
      {"{dwUin:10002}", lit},
      {"{dwUin:999, dwContainType:3}", unlit},  // no uin: never lit
  };
  // 999 gets the flag as well, so its unlit picture comes from the number being refused and not
  // from a flag that is off.
  kw::SetVASFlag(999, 103, true);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.context);
    ComPtr<IKwData> props;
    ASSERT_EQ(flagExt->GetProperties(CampusVasFlagKey, nullptr, Record(c.context).get(), props.put()), S_OK);
    EXPECT_EQ(Dump(props.get()), "{" + c.props + "}");
    // The picture handed out is one the client finds.
    const std::u16string texture = Util::Data::GetKwDataStr(props.get(), u"texture");
    EXPECT_TRUE(FS::IsFileExist(texture.c_str())) << Util::Convert::WSToUtf8(texture);
  }
  // A foreign key and a missing context are both refused with E_FAIL, and the dummy start value
  // shows that the out is set to null.
  for (const auto& [key, context] : {std::pair{CampusContactTipKey, Record("{dwUin:10002}")},
                                     std::pair{CampusVasFlagKey, ComPtr<IKwData>()}}) {
    IKwData* refused = reinterpret_cast<IKwData*>(0x1);
    EXPECT_EQ(flagExt->GetProperties(key, nullptr, context.get(), &refused), E_FAIL);
    EXPECT_EQ(refused, nullptr);
  }
  // A null out is E_FAIL in this adapter, while the contact tip's adapter answers E_INVALIDARG for
  // it.
  EXPECT_EQ(flagExt->GetProperties(CampusVasFlagKey, nullptr, Record("{dwUin:10002}").get(), nullptr), E_FAIL);
  ComPtr<IVuElement> control;
  // Success with a null element: callers have to check the element as well as the result.
  EXPECT_EQ(flagExt->GetControl(CampusVasFlagKey, 0, Record("{dwUin:10002}").get(), nullptr, control.put()), S_OK);
  EXPECT_FALSE(control) << "the flag has no control";
}

TEST_F(CampusExtMgrTest, AFlagClickReportsByContainerAndOpensTheMemberPage) {
  kw::SetVASFlag(kMember, 103, true);
  auto flagExt = Sink(ContactTipFlagExtPoint);
  // Event 0 is the click; event 1 is accepted with S_OK but does nothing. The report follows
  // container and flag, so container 0 reports nothing and still opens the page. The page type
  // follows the flag alone: 6 for the lit member, 7 for the unlit one. The group is 0 because
  // these contexts name none, and strAdtag becomes the extra text.
  struct Case {
    DWORD eventId;
    std::string context;
    const char* report;  // null: none
    const char* jump;    // the member page opened (group, uin, type, extra); null: none
  } cases[] = {
      {1, "{dwUin:10002, dwContainType:2}", nullptr, nullptr},
      {0, "{dwUin:10002, dwContainType:2, strAdtag:\"tip\"}", "417F3F6E-8C48-4D71-AFBD-27FEBB8E5437",
       "0 10002 6 \"tip\""},
      {0, "{dwUin:10001, dwContainType:2}", "DFAA9E71-A892-4DAD-B9F5-B89E46B0065B", "0 10001 7 \"\""},
      {0, "{dwUin:10002, dwContainType:1}", "7D89DBFF-F15A-4018-95A6-F79BA944AB53", "0 10002 6 \"\""},
      {0, "{dwUin:10002, dwContainType:0}", nullptr, "0 10002 6 \"\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.context + " event " + std::to_string(c.eventId));
    // Both recordings are cleared so that each case is compared with its own click and not with
    // the sum of the earlier ones.
    reports->ids.clear();
    kw::JournalClear();
    EXPECT_EQ(flagExt->OnEvent(CampusVasFlagKey, c.eventId, nullptr, Record(c.context).get()), S_OK);
    EXPECT_EQ(reports->ids, c.report ? std::vector<std::string>{c.report} : std::vector<std::string>{});
    EXPECT_EQ(kw::JournalLines("url.jump-campus-member"),
              c.jump ? std::vector<std::string>{c.jump} : std::vector<std::string>{});
  }
  // The contact tip's key is foreign to this adapter even though the same manager serves both.
  EXPECT_EQ(flagExt->OnEvent(CampusContactTipKey, 0, nullptr, Record("{dwUin:10002}").get()), E_FAIL);
  EXPECT_EQ(flagExt->OnEvent(CampusVasFlagKey, 0, nullptr, nullptr), E_FAIL);
}

// ---- the side-bar tab --------------------------------------------------------------------------

TEST_F(CampusExtMgrTest, TheCampusTabIsTheDynamicInformationElement) {
  auto tabExt = Sink(SidebarTabExtPoint);
  ComPtr<IKwData> props;
  // This adapter is called with a null key and decides by the group in dwUin: the campus group
  // gets a tab, the plain one and a missing context get E_FAIL.
  EXPECT_EQ(tabExt->GetProperties(GUID_NULL, nullptr, Record("{dwUin:5001}").get(), props.put()), S_OK);
  EXPECT_EQ(Dump(props.get()), "{text:\"Campus news\", bShowCloseButton:0}");
  ComPtr<IKwData> none;
  EXPECT_EQ(tabExt->GetProperties(GUID_NULL, nullptr, Record("{dwUin:5002}").get(), none.put()), E_FAIL);
  EXPECT_EQ(tabExt->GetProperties(GUID_NULL, nullptr, nullptr, none.put()), E_FAIL);

  auto sidebar = kw::vu::CreateElement(IVuPanel::iid, u"sidebar");
  ComPtr<IVuElement> control;
  ASSERT_EQ(tabExt->GetControl(GUID_NULL, 0, Record("{dwUin:5001}").get(), sidebar.get(), control.put()), S_OK);
  ASSERT_TRUE(control);
  // Asking for the interface shows that the tab's control is the element itself and not a panel
  // around it.
  EXPECT_TRUE(control.query<ICampusGroupDynInfoCtrl>());
  ComPtr<IKwData> data;
  // The side bar's settings travel as item data on the element. The minimum sizes are texts, not
  // numbers, and dwUin ties the tab to its group.
  ASSERT_EQ(control->GetItemData(data.put()), S_OK);
  EXPECT_EQ(Dump(data.get()), "{strTabText:\"Campus news\", strMinWidth:\"200\", strMinHeight:\"385\", dwUin:5001}");
  EXPECT_TRUE(kw::vu::FindByPath(sidebar.get(), u"AIOCampusDynInfo/CampusDynInfoIE"));
  EXPECT_EQ(tabExt->OnEvent(GUID_NULL, 1, nullptr, Record("{dwUin:5001}").get()), S_OK);
  EXPECT_EQ(tabExt->GetControl(GUID_NULL, 0, nullptr, sidebar.get(), control.put()), E_FAIL);
  // The tree holds the element until it is closed, so closing it lets the element go before the
  // platform is reset.
  sidebar->Close();
}

TEST_F(CampusExtMgrTest, TheTabChoiceFollowsThePageAge) {
  constexpr DWORD kNow = 1700000000;
  // Both the clock and the offset of the regulated time are fixed, so the ages in the table are
  // exact to the second.
  kw::Clock::SetUtcSeconds(kNow);
  kw::Clock::SetRegulatedOffset(0);
  // The limit is 259200 seconds, three days of 86400, and it is inclusive: a stamp of 1699740800
  // is still fresh at 1700000000, 1699740799 is not. A missing stamp behaves like 0. For the stamp
  // near the end of the range, adding 259200 in 32 bits would wrap to 259184 and look old, so the
  // comparison must not overflow.
  struct Case {
    const char* name;
    std::optional<DWORD> stamp;
    const char* tab;
  } cases[] = {
      {"exactly three days old", kNow - 259200, kCampusTab},
      {"one second older", kNow - 259201, "GroupControl"},
      {"new", kNow, kCampusTab},
      {"no stamp", std::nullopt, "GroupControl"},
      {"a stamp near the end of the range", 0xFFFFFFF0u, kCampusTab},
  };
  DWORD group = 7000;  // a record of its own for each case
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ++group;
    // These groups are not in the test world at all. The choice needs just the stored record;
    // checking for a campus group is left to the caller.
    StorePageStamp(group, c.stamp);
    EXPECT_EQ(mgr->SelectCampusTab(group), S_OK);
    EXPECT_EQ(Tabs().back(), std::to_string(group) + " 1 " + std::string(c.tab));
  }
  // With the regulated time itself below three days, a missing stamp is fresh too.
  kw::Clock::SetUtcSeconds(1000);
  kw::Clock::SetRegulatedOffset(0);
  // 7004 is the group of the "no stamp" case. At time 1000 its stamp of 0 is 1000 seconds old,
  // well inside the limit, so the same record now selects the campus tab.
  EXPECT_EQ(mgr->SelectCampusTab(7004), S_OK);
  EXPECT_EQ(Tabs().back(), "7004 1 " + std::string(kCampusTab));
  const size_t chosen = Tabs().size();
  // Without a record the call fails and adds no choice, not even the default tab.
  EXPECT_EQ(mgr->SelectCampusTab(kPlain), E_FAIL) << "no stored record";
  EXPECT_EQ(Tabs().size(), chosen);
}

TEST_F(CampusExtMgrTest, ChatFrameEvent15SelectsTheTabOfACampusWindow) {
  kw::Clock::SetUtcSeconds(1700000000);
  StorePageStamp(kCampus, 1700000000);
  // Sends the event to the registered chat-frame listeners and returns the last answer. It starts
  // from S_OK, so with no listener the E_FAIL cases would fail.
  auto chatFrame = [&](DWORD uin, DWORD eventId, const char* data) {
    ComPtr<IKwCore> core;
    Util::Core::GetPlatformCore(core.put());
    HRESULT hr = S_OK;
    for (const auto& sink : kw::CollectExtensionsOf<IChatFrameExt>(core.get(), IChatFrameExt::iid))
      hr = sink->OnEvent(uin, eventId, data ? Record(data).get() : nullptr);
    return hr;
  };
  // tabs is the running total, not the count of one case, so the order of the rows matters. Frame
  // type 1 is accepted as an int and as a DWORD. The plain group answers S_OK although it has no
  // stored record, which shows that the campus check comes before the tab choice.
  struct Case {
    const char* name;
    DWORD uin, eventId;
    const char* data;
    HRESULT result;
    size_t tabs;
  } cases[] = {
      {"another event", kCampus, 4, "{nChatFrameType:1}", E_FAIL, 0},
      {"no data", kCampus, 15, nullptr, E_FAIL, 0},
      {"no frame type", kCampus, 15, "{}", S_OK, 0},
      {"another frame type", kCampus, 15, "{nChatFrameType:3}", S_OK, 0},
      {"not a campus group", kPlain, 15, "{nChatFrameType:1}", S_OK, 0},
      {"a campus group window", kCampus, 15, "{nChatFrameType:1}", S_OK, 1},
      {"frame type as a DWORD", kCampus, 15, "{nChatFrameType:DWORD(1)}", S_OK, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(chatFrame(c.uin, c.eventId, c.data), c.result);
    EXPECT_EQ(Tabs().size(), c.tabs);
  }
  // A campus group without a stored record selects nothing.
  ASSERT_TRUE(kw::WorldBuilder().Account(kSelf, u"Me").Group(6001, 600001, u"New campus").Campus().Install());
  // The group is campus now but has no record, so the failure of the tab choice comes back through
  // the event.
  EXPECT_EQ(chatFrame(6001, 15, "{nChatFrameType:1}"), E_FAIL);
  EXPECT_EQ(Tabs().size(), 2u);
}

TEST_F(CampusExtMgrTest, APageUpdateSelectsTheCampusTab) {
  kw::Clock::SetUtcSeconds(1700000000);
  // The stamp equals the clock, so the page counts as new and the update leads to the campus tab.
  StorePageStamp(kCampus, 1700000000);
  ComPtr<IKwCore> core;
  ASSERT_TRUE(Util::Core::GetPlatformCore(core.put()));
  // Calls the listeners as the info service would after a new page; the stored stamp, not the null
  // argument, decides the tab.
  for (const auto& sink : kw::CollectExtensionsOf<ICampusGroupInfoEvt>(core.get(), ICampusGroupInfoEvt::iid))
    EXPECT_EQ(sink->OnCampusGroupDynInfoIEUpdate(kCampus, nullptr), S_OK);
  EXPECT_EQ(Tabs(), (std::vector<std::string>{"5001 1 " + std::string(kCampusTab)}));
}

TEST_F(CampusExtMgrTest, ConnectTwiceRegistersOnceAndDisconnectSilencesTheAdapters) {
  // SetUp has connected already, so this is the second call. It succeeds without adding listeners:
  // a double registration would handle every event twice.
  EXPECT_EQ(mgr->Connect(), S_OK);
  EXPECT_EQ(kw::GetRegistrations(IChatFrameExt::iid).size(), 1u);
  EXPECT_EQ(kw::GetRegistrations(ICampusGroupInfoEvt::iid).size(), 1u);
  EXPECT_EQ(kw::GetRegistrations(ICampusGroupUserInfoEvt::iid).size(), 1u);
  // Fetched before Disconnect on purpose: a caller may still hold an adapter when the manager
  // goes, and using it then has to be harmless.
  auto flagExt = Sink(ContactTipFlagExtPoint);
  EXPECT_EQ(mgr->Disconnect(), S_OK);
  EXPECT_TRUE(kw::GetRegistrations(IChatFrameExt::iid).empty());
  EXPECT_TRUE(kw::GetRegistrations(ICampusGroupInfoEvt::iid).empty());
  EXPECT_TRUE(kw::GetRegistrations(ICampusGroupUserInfoEvt::iid).empty());
  ComPtr<IKwData> props;
  // The result is S_OK with nothing written, so success alone does not mean that there are
  // properties.
  EXPECT_EQ(flagExt->GetProperties(CampusVasFlagKey, nullptr, Record("{dwUin:10002}").get(), props.put()), S_OK);
  EXPECT_FALSE(props) << "an adapter without its handler answers 0 and does nothing";
}

// ---- the "webpresence" link --------------------------------------------------------------------

TEST_F(CampusExtMgrTest, TheWebPresenceLinkOpensACampusGroupsChat) {
  ComPtr<IUnknown> unknown;
  ASSERT_EQ(mgr->GetSink(IKwMxObjectCall::iid, 0, 0, unknown.put()), S_OK);
  auto call = unknown.query<IKwMxObjectCall>();
  // handleid tells how to read group: 1 takes it as the uin, 10 as the group code, so 100001 leads
  // to 5001. Value 2 opens nothing. The object name is compared without regard to case, and a
  // broken escape such as %zz or a text without the expected entries is ignored.
  struct Case {
    const char* name;
    const char16_t* object;
    DWORD callId;
    const char16_t* param;  // null: the parameter is missing
    bool dispatch;
    const char* opened;  // the chat opened; null: none
  } cases[] = {
      {"by uin", u"webpresence", 21, u"handleid=1&group=5001", true, "5001 type 1 options null"},
      {"the name in capitals", u"WEBPRESENCE", 21, u"handleid=1&group=5001", true, "5001 type 1 options null"},
      {"by group code", u"webpresence", 21, u"handleid=10&group=100001", true, "5001 type 1 options null"},
      {"handleid 2", u"webpresence", 21, u"handleid=2&group=5001", true, nullptr},
      {"not a campus group", u"webpresence", 21, u"handleid=1&group=5002", true, nullptr},
      {"another object", u"otherobject", 21, u"handleid=1&group=5001", true, nullptr},
      {"another call", u"webpresence", 20, u"handleid=1&group=5001", true, nullptr},
      {"no dispatch argument", u"webpresence", 21, u"handleid=1&group=5001", false, nullptr},
      {"no parameter", u"webpresence", 21, nullptr, true, nullptr},
      {"a bad escape", u"webpresence", 21, u"handleid=1&group=%zz", true, nullptr},
      {"no entries", u"webpresence", 21, u"x=1", true, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Leaves just this case's chat in the journal, so a chat opened earlier cannot satisfy a later
    // row.
    kw::JournalClear();
    auto params = kw::MakeObject<FakeObjectParams>(c.param);
    VARIANT arg;
    VariantInit(&arg);
    if (c.dispatch) {
      arg.vt = VT_DISPATCH;
      // Borrowed without an extra reference, which is why arg is not cleared afterwards; params
      // outlives the call.
      arg.pdispVal = static_cast<IKwObjectParams*>(params.get());
    } else {
      // A number in place of the parameters object: the type has to be checked before pdispVal is
      // used.
      arg.vt = VT_I4;
      arg.lVal = 1;
    }
    VARIANT result;
    VariantInit(&result);
    // The answer is E_FAIL even when the chat was opened, and the result stays empty, so the
    // journal is what tells the cases apart.
    EXPECT_EQ(call->Call(c.object, c.callId, arg, &result), E_FAIL);
    EXPECT_EQ(result.vt, VT_EMPTY);
    const auto opened = kw::JournalLines("chatsession.open");
    if (c.opened)
      EXPECT_EQ(opened, (std::vector<std::string>{c.opened}));
    else
      EXPECT_TRUE(opened.empty());
  }
}

}  // namespace
