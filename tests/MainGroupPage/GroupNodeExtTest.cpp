// The group node extension: the sinks it hands out, the node properties (flash once, then the still
// flag; the tool tip texts), the update event, and the node clicks with their reports.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Frame/DllExports.h"
#include "Include/IGroupDyncInfoMgr.h"
#include "MainGroupPage/GroupNodeExt.h"
#include "kw/basalt/World.h"
#include "kw/core/HostCore.h"
#include "kw/plinth/Journal.h"
#include "kw/plinth/KwDataText.h"
#include "kw/plinth/Perf.h"
#include "kw/plinth/Platform.h"
#include "kw/plinth/TextConvert.h"
#include "kw/rbutil/GroupObjects.h"
#include "kw/rbutil/SignAndUrl.h"
#include "kw/core/DataReportExt.h"
#include "kw/vu/MainPanelGroupList.h"
#include "kw/vu/VuElementExt.h"
#include "support/ServiceFakes.h"

namespace {

using kw::ComPtr;

constexpr DWORD kSelf = 10000;
constexpr DWORD kGroup = 20001;
// The line break separates the two texts the node derives from it: "text" is the part before the
// break, "textToolTip" the whole string with the break kept.
const std::u16string kTwoLines = u"Alice uploaded photos to Summer trip\r\n3 new photos";

// The dynamic-information manager as the node sees it: per group an unread flag and a text.
class DyncStateFake : public kw::HostObject<IGroupDyncInfoMgr> {
 public:
  // An unknown group fails and a known one succeeds with its flag, so a test can tell "no record"
  // from "nothing unread" by leaving the group out of the map or setting it to FALSE.
  HRESULT IsGroupUpdateDyncInfo(DWORD uin, BOOL* update) override {
    auto it = unread.find(uin);
    if (it == unread.end()) return E_FAIL;  // writes nothing, as the manager does
    *update = it->second;
    return S_OK;
  }
  // Clears the flag as well as noting the call, so a node that asks again after a click gets S_OK
  // with FALSE. For an unknown group this creates an entry.
  HRESULT SetGroupDyncInfoRead(DWORD uin) override {
    reads.push_back(uin);
    unread[uin] = FALSE;
    return S_OK;
  }
  // A missing entry stands for a text that cannot be read, which is a different case from an entry
  // holding an empty string. On success the caller owns the returned string and must free it.
  HRESULT GetDyncInfoContent(DWORD uin, BSTR* out) override {
    auto it = content.find(uin);
    if (it == content.end()) return E_FAIL;
    *out = kw::AllocBstr(it->second);
    return S_OK;
  }
  // The feed methods play no part in these tests. Should the node come to need one, it would get
  // E_NOTIMPL here and the fake would have to be extended.
  HRESULT UpdateGroupFeeds(DWORD, DWORD, IGroupFeedsUpdateSink*) override { return E_NOTIMPL; }
  HRESULT GetGroupFeeds(DWORD, DWORD, IKwArray**, DWORD) override { return E_NOTIMPL; }
  HRESULT GetLatestFeedTime(DWORD, DWORD, DWORD*) override { return E_NOTIMPL; }
  HRESULT GetLatestTextFeed(DWORD, IKwData**) override { return E_NOTIMPL; }
  HRESULT ClearLatestTextFeed(DWORD) override { return E_NOTIMPL; }

  std::map<DWORD, BOOL> unread;
  std::map<DWORD, std::u16string> content;
  std::vector<DWORD> reads;
};

// Keeps the ids in the order they were reported, so a test can check both that a report went out
// and that nothing else did.
class ReportRecorder : public kw::HostObject<IKwDataReportExt> {
 public:
  HRESULT OnReport(BSTR id) override {
    ids.push_back(Util::Convert::WSToUtf8(kw::BstrView(id)));
    return S_OK;
  }
  std::vector<std::string> ids;
};

// Shortens the icon list to its frame numbers, joined by blanks. "none" means there is no record
// or no "arIcons" in it, while an array that is present but empty gives an empty string.
std::string Frames(IKwData* props) {
  ComPtr<IKwArray> icons;
  if (!props || FAILED(props->GetArray(u"arIcons", icons.put())) || !icons) return "none";
  std::string out;
  long count = 0;
  icons->GetCount(&count);
  for (long i = 0; i < count; ++i) {
    BSTR text = nullptr;
    icons->GetStr(i, &text);
    std::string frame = Util::Convert::WSToUtf8(kw::BstrView(text));
    SysFreeString(text);
    // The name ends in three digits and a four-character extension, so the digits start seven from
    // the end. A name shorter than seven characters would make the subtraction wrap and substr
    // throw.
    out += (i ? " " : "") + frame.substr(frame.size() - 7, 3);  // "004" of "...group_update_004.bmp"
  }
  return out;
}

class GroupNodeExtTest : public ::testing::Test {
 protected:
  // The platform is reset first because everything after it, from the account to the services and
  // sinks, is registered with the platform. The node is connected last, when the things it talks
  // to are in place.
  void SetUp() override {
    kw::ResetPlatform();
    ASSERT_TRUE(kw::WorldBuilder().Account(kSelf, u"Me").Group(kGroup, 880001, u"Trips").Member(kSelf, kw::GroupRole::Owner, u"Me").Install());
    kw::SetClassProvider([](REFCLSID clsid, REFIID riid, void** ppv) { return DllGetClassObject(clsid, riid, ppv); });
    dync = fakes::InstallService<DyncStateFake, IGroupDyncInfoMgr>();
    reports = kw::MakeObject<ReportRecorder>();
    // The node's reports travel through the host core, so the recorder is registered there as a
    // sink and is not handed to the node.
    ASSERT_TRUE(SUCCEEDED(kw::GetHostCore()->RegisterSink(IKwDataReportExt::iid, GUID_NULL, nullptr, reports.get())));
    node = kw::MakeObject<CGroupNodeExt>();
    ASSERT_EQ(node->Connect(), S_OK);
    ComPtr<IUnknown> unknown;
    // The tests talk to the node as its callers do, through sinks asked for by id and then queried
    // for their interface. The same pointer is reused for the second sink once ext holds its own
    // reference.
    ASSERT_EQ(node->GetSink(GroupNodeExtId, 0, 0, unknown.put()), S_OK);
    ASSERT_EQ(unknown->QueryInterface(IVuElementExt::iid, ext.put_void()), S_OK);
    ASSERT_EQ(node->GetSink(IGroupDyncEvt::iid, 0, 0, unknown.put()), S_OK);
    ASSERT_EQ(unknown->QueryInterface(IGroupDyncEvt::iid, evt.put_void()), S_OK);
  }
  void TearDown() override {
    // Disconnects while the services and the recorder still exist, then drops the references, and
    // resets the platform last. The check covers a SetUp that stopped at an ASSERT before the node
    // was made.
    if (node) node->Disconnect();
    ext = nullptr;
    evt = nullptr;
    node = nullptr;
    dync = nullptr;
    reports = nullptr;
    kw::ResetPlatform();
  }

  // Without the uin the record is valid but names no group, which the node answers with
  // E_INVALIDARG, the same code it gives for a null record.
  ComPtr<IKwData> Record(bool withUin = true) {
    ComPtr<IKwData> record;
    Util::Data::CreateKwData(record.put());
    if (withUin) record->SetDWord(u"dwUin", kGroup);
    return record;
  }
  // Clears the caller's pointer first, so a record left from an earlier question cannot pass for
  // the answer to this one. The name string is freed only after the call has returned.
  HRESULT Ask(const char16_t* name, ComPtr<IKwData>& out, REFGUID item = GroupNodeUpdateFlagItemId) {
    out = nullptr;
    kw::ComPtr<IKwData> record = Record();
    BSTR bs = kw::AllocBstr(name);
    const HRESULT hr = ext->GetProperties(item, bs, record.get(), out.put());
    SysFreeString(bs);
    return hr;
  }

  ComPtr<DyncStateFake> dync;
  ComPtr<ReportRecorder> reports;
  ComPtr<CGroupNodeExt> node;
  ComPtr<IVuElementExt> ext;
  ComPtr<IGroupDyncEvt> evt;
};

// Two of the three ids are already asked for in SetUp, so only the event extension is left to
// check here.
TEST_F(GroupNodeExtTest, SinksAreHandedOutForTheThreeIdsOnly) {
  ComPtr<IUnknown> unknown;
  EXPECT_EQ(node->GetSink(GroupNodeEventExtId, 0, 0, unknown.put()), S_OK);
  EXPECT_TRUE(unknown);
  // The sinks do implement this interface, but GetSink goes by the id it is given and the
  // interface's own id is not one of the three. The pointer held a sink before the call and must
  // be null after it.
  EXPECT_EQ(node->GetSink(IVuElementExt::iid, 0, 0, unknown.put()), E_NOINTERFACE);
  EXPECT_FALSE(unknown);
}

// Follows the flash set step by step: the update event puts the group in, the "timestamp" request
// leaves it there, the first "default" request takes it out and gets five frames, and the second
// gets only the still frame 004.
TEST_F(GroupNodeExtTest, AnUpdateFlashesOnceAndTimestampRequestsLeaveTheFlashSet) {
  dync->unread[kGroup] = TRUE;
  dync->content[kGroup] = kTwoLines;
  kw::JournalClear();
  EXPECT_EQ(evt->OnGroupDyncInfoUpdate(kGroup, 7), S_OK);  // the second value is not read
  EXPECT_EQ(kw::JournalLines("core.fire").size(), 2u);

  ComPtr<IKwData> props;
  ASSERT_EQ(Ask(u"timestamp", props), S_OK);
  ASSERT_TRUE(props);
  EXPECT_EQ(Frames(props.get()), "none");
  ASSERT_EQ(Ask(u"default", props), S_OK);
  EXPECT_EQ(Frames(props.get()), "004 001 002 003 004");
  EXPECT_EQ(Util::Data::GetKwDataStr(props.get(), u"text"), u"Alice uploaded photos to Summer trip");
  EXPECT_EQ(Util::Data::GetKwDataStr(props.get(), u"textToolTip"), kTwoLines);
  EXPECT_EQ(Util::Data::GetKwDataStr(props.get(), u"toolTip"), u"New in the group space");
  ASSERT_EQ(Ask(u"default", props), S_OK);
  EXPECT_EQ(Frames(props.get()), "004");
}

// No update event is sent in this test, so the group is not in the flash set and an unread flag
// shows as the single frame 004. Missing or read information is no error: the call returns S_OK
// without a record.
TEST_F(GroupNodeExtTest, PropertyTable) {
  struct Case {
    const char* what;
    bool known;         // the manager has a record of the group
    BOOL unread;
    const char16_t* content;  // null: the text cannot be read
    const char16_t* name;
    HRESULT hr;
    // Three outcomes must stay apart: "-" for no record at all, "none" for a record without icons,
    // as a timestamp request gives, and the frame numbers otherwise.
    const char* frames;       // "-" for no record handed out
    bool hasText;
  };
  const Case cases[] = {
      {"no record at the manager", false, FALSE, nullptr, u"default", S_OK, "-", false},
      {"read information", true, FALSE, u"x", u"default", S_OK, "-", false},
      {"one line", true, TRUE, u"one line", u"default", S_OK, "004", true},
      {"empty text", true, TRUE, u"", u"default", S_OK, "004", false},
      {"unreadable text", true, TRUE, nullptr, u"default", S_OK, "004", false},
      {"timestamp", true, TRUE, u"x", u"timestamp", S_OK, "none", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both maps are emptied for each case because absence itself is an input: a group missing from
    // the first has no record, and one missing from the second has an unreadable text.
    dync->unread.clear();
    dync->content.clear();
    if (c.known) dync->unread[kGroup] = c.unread;
    if (c.content) dync->content[kGroup] = c.content;
    ComPtr<IKwData> props;
    EXPECT_EQ(Ask(c.name, props), c.hr);
    EXPECT_EQ(props ? Frames(props.get()) : std::string("-"), c.frames);
    BOOL has = FALSE;
    if (props) props->HasKey(u"text", &has);
    EXPECT_EQ(has != FALSE, c.hasText);
  }
}

// A "default" request that finds nothing unread must not use up the flash. The event comes while
// the flag is FALSE, the first request yields nothing, and once the flag is TRUE the next request
// still gets all five frames.
TEST_F(GroupNodeExtTest, NoFlagKeepsTheGroupInTheFlashSet) {
  dync->unread[kGroup] = FALSE;
  evt->OnGroupDyncInfoUpdate(kGroup, 0);
  ComPtr<IKwData> props;
  EXPECT_EQ(Ask(u"default", props), S_OK);
  EXPECT_FALSE(props);
  dync->unread[kGroup] = TRUE;
  ASSERT_EQ(Ask(u"default", props), S_OK);
  EXPECT_EQ(Frames(props.get()), "004 001 002 003 004");
}

TEST_F(GroupNodeExtTest, TimestampIsTheGroupObjectsTimeAndNeedsTheGroup) {
  dync->unread[kGroup] = TRUE;
  // The second group is marked unread too, so that its request gets past the flag check and fails
  // only because the account's list does not contain the group.
  dync->unread[kGroup + 1] = TRUE;
  ComPtr<IKwGroupListService> groups;
  ComPtr<IKwGroup> group;
  ASSERT_TRUE(SUCCEEDED(kw::GetHostCore()->QueryService(IKwGroupListService::iid, groups.put_void())));
  ASSERT_EQ(groups->GetGroup(kGroup, group.put()), S_OK);
  // The time is set on the object from the group list service, and the node must report that same
  // value under "dwTimeStamp".
  group->SetDyncInfoTime(1704000000);
  ComPtr<IKwData> props;
  ASSERT_EQ(Ask(u"timestamp", props), S_OK);
  DWORD stamp = 0;
  props->GetDWord(u"dwTimeStamp", &stamp);
  EXPECT_EQ(stamp, 1704000000u);

  ComPtr<IKwData> other;
  Util::Data::CreateKwData(other.put());
  other->SetDWord(u"dwUin", kGroup + 1);  // not in the account's list
  BSTR bs = kw::AllocBstr(u"timestamp");
  props = nullptr;
  EXPECT_EQ(ext->GetProperties(GroupNodeUpdateFlagItemId, bs, other.get(), props.put()), E_FAIL);
  SysFreeString(bs);
  EXPECT_FALSE(props);
}

// Two kinds of refusal are checked: an unknown item id gives E_FAIL, and a record that is null or
// lacks the uin gives E_INVALIDARG.
TEST_F(GroupNodeExtTest, BadCallsAreRefused) {
  ComPtr<IKwData> props;
  EXPECT_EQ(Ask(u"default", props, GUID_NULL), E_FAIL);
  BSTR bs = kw::AllocBstr(u"default");
  EXPECT_EQ(ext->GetProperties(GroupNodeUpdateFlagItemId, bs, nullptr, props.put()), E_INVALIDARG);
  EXPECT_EQ(ext->GetProperties(GroupNodeUpdateFlagItemId, bs, Record(false).get(), props.put()), E_INVALIDARG);
  // A refused item leaves the caller's pointer null.
  IKwData* refused = reinterpret_cast<IKwData*>(0x1);
  // A raw pointer is used because it starts with an address that is not an object; a ComPtr would
  // try to release it. The call has to overwrite it with null even though it fails.
  EXPECT_EQ(ext->GetProperties(GUID_NULL, bs, Record().get(), &refused), E_FAIL);
  EXPECT_EQ(refused, nullptr);
  SysFreeString(bs);
  EXPECT_EQ(ext->OnEvent(GroupNodeUpdateFlagItemId, 0, nullptr, nullptr), E_INVALIDARG);
  EXPECT_EQ(ext->OnEvent(GUID_NULL, 0, nullptr, Record().get()), E_FAIL);
  // Neither refused event sent a report. A record that is present but lacks the uin behaves
  // differently: EventTable shows it being reported before it is refused.
  EXPECT_TRUE(reports->ids.empty());
}

// The report goes out before the uin is read, so a click without a uin is still reported and then
// fails with no further effect. An event other than 0 and 1 succeeds and does nothing.
TEST_F(GroupNodeExtTest, EventTable) {
  struct Case {
    const char* what;
    DWORD event;
    bool withUin;
    HRESULT hr;
    const char* report;  // "" none
    size_t reads;
    size_t jumps;
    size_t opened;
    // A flag click fires two events, as an update does, because the node's properties have to be
    // asked for again once the information is read.
    size_t fires;
  };
  const Case cases[] = {
      {"flag click", 0, true, S_OK, "ACD1AA8A-70E5-4C4F-85D0-CED4CC4BBF61", 1, 1, 0, 2},
      {"flag click without uin", 0, false, E_INVALIDARG, "ACD1AA8A-70E5-4C4F-85D0-CED4CC4BBF61", 0, 0, 0, 0},
      {"level page", 1, true, S_OK, "CB84707A-89DD-44fd-9CC9-A4E551591352", 0, 0, 1, 0},
      {"level page without uin", 1, false, E_INVALIDARG, "CB84707A-89DD-44fd-9CC9-A4E551591352", 0, 0, 0, 0},
      {"other event", 2, true, S_OK, "", 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A flag click marks the group as read in the fake, so the flag is set again for each case.
    dync->unread[kGroup] = TRUE;
    dync->reads.clear();
    reports->ids.clear();
    // The list of opened addresses is not cleared between cases, so each case compares its growth
    // with the size before the call.
    const size_t openedBefore = kw::OpenedUrls().size();
    kw::JournalClear();
    EXPECT_EQ(ext->OnEvent(GroupNodeUpdateFlagItemId, c.event, nullptr, Record(c.withUin).get()), c.hr);
    EXPECT_EQ(reports->ids, *c.report ? std::vector<std::string>{c.report} : std::vector<std::string>{});
    EXPECT_EQ(dync->reads.size(), c.reads);
    const auto jumps = kw::JournalLines("url.jump");
    EXPECT_EQ(jumps.size(), c.jumps);
    if (c.jumps) {
      EXPECT_EQ(jumps[0], "20001 12");
    }
    EXPECT_EQ(kw::OpenedUrls().size() - openedBefore, c.opened);
    EXPECT_EQ(kw::JournalLines("core.fire").size(), c.fires);
  }
}

TEST_F(GroupNodeExtTest, LevelPageCarriesTheAccountTheGroupAndItsCode) {
  ASSERT_EQ(ext->OnEvent(GroupNodeUpdateFlagItemId, 1, nullptr, Record().get()), S_OK);
  ASSERT_EQ(kw::OpenedUrls().size(), 1u);
  const std::string url = Util::Convert::WSToUtf8(kw::OpenedUrls()[0].url);
  // The three parameters are searched for as one string, which fixes their order as well. The
  // group's code, 880001, is not in the record passed in: it comes from the group set up in SetUp.
  EXPECT_NE(url.find("uin=10000&guin=20001&gcode=880001"), std::string::npos) << url;
  EXPECT_EQ(kw::OpenedUrls()[0].modifyLevel, 0u);
}

TEST_F(GroupNodeExtTest, AFlagClickMakesTheGroupListAskAgainAndShowNoFlag) {
  CGroupNodeExt* component = node.get();
  // The provider captures a plain pointer, so the fixture's node reference is what keeps the
  // component alive. The component is added before StartComponents and the list is attached
  // afterwards.
  kw::AddComponent([component](REFIID riid, void** ppv) { return component->QueryInterface(riid, ppv); },
                   {GroupNodeExtId});
  ASSERT_EQ(kw::StartComponents(), S_OK);
  kw::AttachMainPanelGroupList();
  dync->unread[kGroup] = TRUE;
  kw::JournalClear();
  kw::SendGroupNodeEvent(kGroup, 0);
  const auto asked = kw::JournalLines("grouplist.node");
  ASSERT_EQ(asked.size(), 2u);
  // The click marks the group as read before the list asks again, so both questions succeed with
  // 0x00000000 and get no record, which makes the flag disappear.
  EXPECT_EQ(asked[0], "20001 timestamp 0x00000000 none");
  EXPECT_EQ(asked[1], "20001 default 0x00000000 none");
}

// After Disconnect the sinks a caller still holds stay usable: they return S_OK and do nothing,
// even though the group is unread and would otherwise give a flag and a report.
TEST_F(GroupNodeExtTest, DisconnectedAdaptersCallNothing) {
  dync->unread[kGroup] = TRUE;
  node->Disconnect();
  ComPtr<IKwData> props;
  EXPECT_EQ(Ask(u"default", props), S_OK);
  EXPECT_FALSE(props);
  EXPECT_EQ(ext->OnEvent(GroupNodeUpdateFlagItemId, 0, nullptr, Record().get()), S_OK);
  EXPECT_TRUE(reports->ids.empty());
}

// Each frame is a flash image of the platform's resources; the update fires "timestamp" then
// "default" for the flag item of the group-node extension, with the group in the record.
TEST_F(GroupNodeExtTest, FramesAndTheUpdateEvents) {
  dync->unread[kGroup] = TRUE;
  kw::JournalClear();
  ASSERT_EQ(evt->OnGroupDyncInfoUpdate(kGroup, 0), S_OK);
  const auto fired = kw::JournalLines("core.fire");
  ASSERT_EQ(fired.size(), 2u);
  EXPECT_NE(fired[0].find("{8F1D4132-6A1F-4888-83BE-F792380EDB42} {FF1D86BB-5DE3-4E4C-A802-3A2823976281} timestamp"),
            std::string::npos) << fired[0];
  EXPECT_NE(fired[1].find("{8F1D4132-6A1F-4888-83BE-F792380EDB42} {FF1D86BB-5DE3-4E4C-A802-3A2823976281} default"),
            std::string::npos) << fired[1];
  for (const auto& line : fired) EXPECT_NE(line.find("dwUin:20001"), std::string::npos) << line;

  ComPtr<IKwData> props;
  ASSERT_EQ(Ask(u"default", props), S_OK);
  ComPtr<IKwArray> icons;
  ASSERT_EQ(props->GetArray(u"arIcons", icons.put()), S_OK);
  long count = 0;
  icons->GetCount(&count);
  ASSERT_EQ(count, 5);
  for (long i = 0; i < count; ++i) {
    BSTR text = nullptr;
    icons->GetStr(i, &text);
    const std::u16string frame(kw::BstrView(text));
    SysFreeString(text);
    EXPECT_TRUE(frame.starts_with(u"platformres:GroupInfo\\flash\\group_update_00")) << Util::Convert::WSToUtf8(frame);
    EXPECT_TRUE(frame.ends_with(u".bmp")) << Util::Convert::WSToUtf8(frame);
  }
}

// Each report goes out inside the extension-call scope named after its id.
TEST_F(GroupNodeExtTest, ReportsRunInsideTheirPerfScope) {
  dync->unread[kGroup] = TRUE;
  kw::Perfs().Clear();
  ASSERT_EQ(ext->OnEvent(GroupNodeUpdateFlagItemId, 0, nullptr, Record().get()), S_OK);
  ASSERT_EQ(ext->OnEvent(GroupNodeUpdateFlagItemId, 1, nullptr, Record().get()), S_OK);
  std::vector<std::string> scopes;
  // Only the beginnings of extension-call scopes are picked out, so other trace entries do not
  // disturb the comparison. The expected names contain the report ids, which ties each scope to
  // its report.
  for (const auto& e : kw::Perfs().Entries())
    if (e.name.View().starts_with(u"*.ExtPt-CallExten") && e.name.View().ends_with(u".Begin")) {
      scopes.push_back(Util::Convert::WSToUtf8(e.name.View()));
      EXPECT_EQ(e.level, 2);
    }
  EXPECT_EQ(scopes, (std::vector<std::string>{
                        "*.ExtPt-CallExten<OnReport(L\"ACD1AA8A-70E5-4C4F-85D0-CED4CC4BBF61\")>.Begin",
                        "*.ExtPt-CallExten<OnReport(L\"CB84707A-89DD-44fd-9CC9-A4E551591352\")>.Begin"}));
}

// Without the dynamic-information service the node shows nothing and a flag click, already
// reported, opens nothing.
TEST_F(GroupNodeExtTest, WithoutTheDyncServiceCallsAreRefused) {
  // Replaces the service installed in SetUp by one that fails and hands out null. The fixture's
  // fake stays alive, so its empty list of reads shows that the node did not reach it another way.
  kw::MapService(IGroupDyncInfoMgr::iid, [](REFIID, void** ppv) {
    *ppv = nullptr;
    return E_FAIL;
  });
  ComPtr<IKwData> props;
  EXPECT_EQ(Ask(u"default", props), E_INVALIDARG);
  EXPECT_FALSE(props);
  kw::JournalClear();
  EXPECT_EQ(ext->OnEvent(GroupNodeUpdateFlagItemId, 0, nullptr, Record().get()), E_INVALIDARG);
  // The report precedes the lookup of the service, which is why it appears although the click is
  // refused.
  EXPECT_EQ(reports->ids, std::vector<std::string>{"ACD1AA8A-70E5-4C4F-85D0-CED4CC4BBF61"});
  EXPECT_TRUE(kw::JournalLines("url.jump").empty());
  EXPECT_TRUE(kw::JournalLines("core.fire").empty());
  EXPECT_TRUE(dync->reads.empty());
}

// The event extension answers node events only; neither hands out a control.
TEST_F(GroupNodeExtTest, EventExtensionAnswersEventsOnly) {
  dync->unread[kGroup] = TRUE;
  ComPtr<IUnknown> unknown;
  ASSERT_EQ(node->GetSink(GroupNodeEventExtId, 0, 0, unknown.put()), S_OK);
  ComPtr<IVuElementExt> events;
  ASSERT_EQ(unknown->QueryInterface(IVuElementExt::iid, events.put_void()), S_OK);
  BSTR bs = kw::AllocBstr(u"default");
  ComPtr<IKwData> props;
  // Asking the event extension for properties is no error: it returns S_OK and no record, although
  // the other extension would give one for this unread group.
  EXPECT_EQ(events->GetProperties(GroupNodeUpdateFlagItemId, bs, Record().get(), props.put()), S_OK);
  SysFreeString(bs);
  EXPECT_FALSE(props);
  IVuElement* control = nullptr;
  EXPECT_EQ(ext->GetControl(GroupNodeUpdateFlagItemId, 0, Record().get(), nullptr, &control), S_OK);
  EXPECT_EQ(control, nullptr);
  EXPECT_EQ(events->OnEvent(GroupNodeUpdateFlagItemId, 1, nullptr, Record().get()), S_OK);
  EXPECT_EQ(reports->ids, std::vector<std::string>{"CB84707A-89DD-44fd-9CC9-A4E551591352"});
}

}  // namespace
