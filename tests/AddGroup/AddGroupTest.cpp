// The add-group window: the join flows for the three join options, the validation step, the
// message and its Ctrl+Enter shortcut, the server's answers and their boxes, the group link.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "AddGroup/AddGroupMgr.h"
#include "Frame/BundleString.h"
#include "Frame/DllExports.h"
#include "Include/IAddGroupMgr.h"
#include "kw/basalt/Group.h"
#include "kw/basalt/World.h"
#include "kw/com/ComObject.h"
#include "kw/core/HostCore.h"
#include "kw/plinth/Journal.h"
#include "kw/vu/VuWindows.h"
#include "kw/plinth/KwDataBuild.h"
#include "kw/plinth/KwDataText.h"
#include "kw/plinth/Platform.h"
#include "kw/plinth/TextConvert.h"
#include "kw/rbutil/JoinRequests.h"
#include "kw/rbutil/GroupObjects.h"
#include "kw/rbutil/Misc.h"
#include "kw/vu/VuFrameHost.h"
#include "kw/vu/VuHost.h"
#include "support/FakeManagementServices.h"

namespace {

using kw::ComPtr;

// Drives the add-group manager from outside: a test hands AddGroup a group record, finds the
// pending request by its kind, answers it with a result code and a record, then reads the window,
// the message boxes and the journal. Window, boxes and requests are platform state shared by the
// whole process, so the fixture resets the platform around each test, and table tests either reset
// it or close the window between rows. A window left open would turn the next AddGroup into a mere
// bring-to-front with no request to answer.
constexpr DWORD kSelf = 10001;
constexpr DWORD kMyGroup = 5001;
constexpr DWORD kGroup = 30001;
constexpr DWORD kLocalId = 777;
constexpr DWORD kOwner = 40001;
constexpr const char16_t* kWindow = u"Wnd_AddGroupValid";

std::string Bundle(const char16_t* id) { return Util::Convert::WSToUtf8(LoadBundleString(id)); }

// An empty text stands for an answer without a record and gives null, while "{}" gives a record
// with no fields; the reply tables rely on that difference. A text that does not parse is reported
// but does not stop the test.
ComPtr<IKwData> Record(const std::string& text) {
  if (text.empty()) return nullptr;
  auto parsed = kw::ParseKwData(text);
  EXPECT_TRUE(parsed) << text << ": " << parsed.error;
  return parsed.value;
}

class AddGroupTest : public ::testing::Test {
 protected:
  // The user owns kMyGroup and is in no other group, so kMyGroup serves the member cases and
  // kGroup the ordinary ones.
  void SetUp() override {
    kw::ResetPlatform();
    ASSERT_TRUE(kw::WorldBuilder()
                    .Account(kSelf, u"Me")
                    .Group(kMyGroup, 100001, u"Hikers")
                    .Member(kSelf, kw::GroupRole::Owner, u"Me")
                    .Install());
    NewMgr();
  }
  // Releases the old manager before asking the class factory for a new one, so no state of the
  // former carries over into a table row.
  void NewMgr() {
    mgr = nullptr;
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(DllGetClassObject(CLSID_AddGroupMgr, IClassFactory::iid, factory.put_void()), S_OK);
    ASSERT_EQ(factory->CreateInstance(nullptr, IAddGroupMgr::iid, mgr.put_void()), S_OK);
  }
  void TearDown() override {
    // Windows live until they are closed, whoever holds them.
    while (ComPtr<IVuElement> window = Window()) window.query<IVuFrame>()->CloseFrame(nullptr);
    // The manager goes before the reset, so that it is not released into a platform already
    // cleared.
    mgr = nullptr;
    kw::ResetPlatform();
  }

  // The server id and the local id differ on purpose: with 30001 and 777 a test can tell which of
  // them ends up in a prompt, a request or the settings window. Only the option and the server id
  // vary between callers.
  ComPtr<IKwData> Finger(BYTE option, DWORD groupUin = kGroup) {
    return kw::MakeRecord({{GroupFingerRecord::dwGroupSvrId, groupUin},
                           {GroupFingerRecord::dwGroupLocalId, kLocalId},
                           {GroupFingerRecord::cGroupOption, option},
                           {GroupFingerRecord::strGroupName, u"Go"},
                           {GroupFingerRecord::dwGroupOwnerUin, kOwner},
                           {GroupFingerRecord::dwGroupLevel, DWORD(2)},
                           {GroupFingerRecord::dwGroupClass, DWORD(9)},
                           {GroupFingerRecord::strFingerMemo, u"Board games"},
                           {GroupFingerRecord::strNickname, u"Ann"}});
  }

  ComPtr<IVuElement> Window() { return kw::vu::FindOpenFrame(kWindow); }
  // Tells three failures apart: nullopt means the element lacks the property, while "<no window>"
  // and "<no element>" name what could not be found. A comparison with a real value then fails
  // with a readable reason. Texts come back in quotes, numbers without.
  std::optional<std::string> Prop(std::u16string_view path, const std::string& key) {
    ComPtr<IVuElement> window = Window();
    if (!window) return std::string("<no window>");
    ComPtr<IVuElement> element;
    window->FindChild(CKwBSTR(path), element.put());
    return element ? kw::vu::GetProperty(element.get(), key) : std::string("<no element>");
  }
  // Returns -1 when the window or the element is missing, otherwise what RaiseEvent returns. Tests
  // expect 1, so a misspelt element name cannot pass as a handled event.
  int Raise(std::u16string_view name, DWORD eventId, IKwData* param = nullptr) {
    ComPtr<IVuElement> window = Window();
    if (!window) return -1;
    ComPtr<IVuElement> element;
    window->FindChild(CKwBSTR(name), element.put());
    return element ? kw::vu::RaiseEvent(element.get(), eventId, param) : -1;
  }
  // The boxes shown so far, as "caption: text 0xSTYLE".
  static std::vector<std::string> Boxes() {
    std::vector<std::string> out;
    for (const auto& b : kw::MessageBoxes()) {
      // Room for "0x", five hex digits and the end mark; 0x40 gives "0x40". A longer value would
      // be cut by snprintf, not overrun the buffer.
      char style[8];
      std::snprintf(style, sizeof style, "0x%02X", b.flags);
      out.push_back(Util::Convert::WSToUtf8(b.caption) + ": " + Util::Convert::WSToUtf8(b.text) + " " + style);
    }
    return out;
  }
  // Builds an expected entry in the form Boxes() returns, with the AddGroup caption that the
  // manager's boxes carry.
  static std::string Box(const char16_t* textId, const char* style) {
    return Bundle(u"AddGroup") + ": " + Bundle(textId) + " " + style;
  }
  // Opens the validated form and answers its key request with the key.
  void OpenWithKey() {
    ASSERT_EQ(mgr->AddGroup(Finger(GroupFingerRecord::kOptionValidated).get()), S_OK);
    // Four bytes that are easy to find again: the Ctrl+Enter test looks for them as "deadbeef" in
    // the request and in the journal.
    auto key = kw::MakeRecord({{u"bufDigitalKey", kw::Bytes{0xDE, 0xAD, 0xBE, 0xEF}}});
    ASSERT_EQ(kw::AnswerGroupRequest(kw::kRequestValidate, -2, key.get()), std::optional<HRESULT>(S_OK));
  }
  void Type(const char16_t* text) {
    ComPtr<IVuElement> window = Window();
    ComPtr<IVuEditCtrl> edit;
    // The window is checked first because GetEdit calls through it. A failed ASSERT leaves only
    // this helper, so the calling test goes on and fails at its own checks.
    ASSERT_TRUE(window && GetEdit(window.get(), edit));
    edit->SetText(CKwBSTR(text));
  }
  static bool GetEdit(IVuElement* window, ComPtr<IVuEditCtrl>& edit) {
    ComPtr<IVuElement> element;
    window->FindChild(CKwBSTR(u"Author_Edit"), element.put());
    // The edit is null both when the element is missing and when it is not an edit control; the
    // caller gets false in either case.
    edit = element ? element.query<IVuEditCtrl>() : nullptr;
    return edit != nullptr;
  }

  ComPtr<IAddGroupMgr> mgr;
};

TEST_F(AddGroupTest, NullRecordIsRefused) { EXPECT_EQ(mgr->AddGroup(nullptr), S_FALSE); }

// Covers the answers to a join sent directly, for a group that lets anyone in.
TEST_F(AddGroupTest, JoinDirectReplies) {
  struct Row {
    LONG result;
    std::string data;  // "" for none
    HRESULT answer;
    std::vector<std::string> boxes;
    bool windowOpen;
    bool keyRequested;
  };
  // For -2 the option in the answer decides: 1 or no option means joined, 2 turns the window into
  // the validated form and asks for a key, 3 shows the refusal, and 4 leaves the window alone. In
  // these rows S_OK comes back only where the answer is passed over: -2 without a record and the
  // unknown -7. For -4 the server's own text is shown, even if it is empty.
  const std::vector<Row> rows = {
      {-2, "{cGroupOption:1}", S_FALSE, {Box(u"AddGroupResultFrame_JoinSucceded", "0x40")}, false, false},
      {-2, "{x:1}", S_FALSE, {Box(u"AddGroupResultFrame_JoinSucceded", "0x40")}, false, false},
      {-2, "{cGroupOption:2}", S_FALSE, {}, true, true},
      {-2, "{cGroupOption:3}", S_FALSE, {Box(u"AddGroupResultFrame_Refuse", "0x30")}, false, false},
      {-2, "{cGroupOption:4}", S_FALSE, {}, true, false},
      {-2, "", S_OK, {}, true, false},
      {-3, "", S_FALSE, {Box(u"Group_JoinError", "0x40")}, false, false},
      {-5, "", S_FALSE, {Box(u"ADD_GROUP_TIMEOUT", "0x40")}, false, false},
      {-4, "{strFailPrompt:\"The group is full\"}", S_FALSE, {Bundle(u"AddGroup") + ": The group is full 0x40"}, false, false},
      {-4, "{}", S_FALSE, {Bundle(u"AddGroup") + ":  0x40"}, false, false},
      {-7, "", S_OK, {}, true, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.result) + " " + row.data);
    // Each row checks exact lists of boxes and requests, so it starts from a cleared platform and
    // a new manager. The new world has the account but no groups, which is enough because kGroup
    // is never joined.
    kw::ResetPlatform();
    ASSERT_TRUE(kw::WorldBuilder().Account(kSelf, u"Me").Install());
    NewMgr();

    ASSERT_EQ(mgr->AddGroup(Finger(GroupFingerRecord::kOptionAnyone).get()), S_OK);
    EXPECT_EQ(Prop(u"AddGroup_Author_Gp", "hidden"), std::nullopt) << "the area is laid out only for a key";
    // AddGroup itself sends the join; without this pending request there would be nothing for the
    // next step to answer.
    ASSERT_EQ(kw::PendingGroupRequests(kw::kRequestJoin).size(), 1u);
    ComPtr<IKwData> data = Record(row.data);
    EXPECT_EQ(kw::AnswerGroupRequest(kw::kRequestJoin, row.result, data.get()), std::optional<HRESULT>(row.answer));
    EXPECT_EQ(Boxes(), row.boxes);
    EXPECT_EQ(Window() != nullptr, row.windowOpen);
    EXPECT_EQ(kw::PendingGroupRequests(kw::kRequestValidate).size(), row.keyRequested ? 1u : 0u);
    // Only option 2 reaches this point: the validation area, absent until now, is laid out and
    // shows the loading text while the key is on its way.
    if (row.keyRequested) {
      EXPECT_EQ(Prop(u"AddGroup_Author_Gp", "hidden"), "0");
      EXPECT_EQ(Prop(u"Server_Prompt_Rs", "text"), "\"" + Bundle(u"IsLoadingValidCodeInfo") + "\"");
    }
  }
}

TEST_F(AddGroupTest, ValidatedFormAsksForTheKey) {
  ASSERT_EQ(mgr->AddGroup(Finger(GroupFingerRecord::kOptionValidated).get()), S_OK);
  // One copy of the journal serves both lookups below; has compares whole lines, so a line with
  // further text after it would not match.
  const std::vector<std::string> journal = kw::JournalLines();
  auto has = [&](const std::string& line) {
    for (const auto& l : journal)
      if (l == line) return true;
    return false;
  };
  EXPECT_TRUE(has("validate.bind 777 2 \"Wnd_AddGroupValid\""));
  EXPECT_TRUE(has("validate.request 777 2"));
  // The number shown is the local id 777, not the server id 30001. The link covers the name and
  // number together with the space before them, but not the leading words.
  EXPECT_EQ(Prop(u"Prompt_GroupInfo_Rs", "text"), "\"" + Bundle(u"YouWillAddGroup") + " Go(777)\"");
  EXPECT_EQ(Prop(u"Prompt_GroupInfo_Rs", "link"), "\" Go(777)\"");
  EXPECT_EQ(Prop(u"prompt_GroupOwner_Rs", "text"), "\"" + Bundle(u"AddGroup_GroupCreator") + "Ann(40001)\"");
  EXPECT_EQ(Prop(u"prompt_GroupOwner_Rs", "link"), "\"Ann(40001)\"");
  // This group is not among those the client knows, so its level 2 picks Default_L2.png. The
  // backslash is doubled twice, once by the property's printed form and once by the C++ literal.
  EXPECT_EQ(Prop(u"Group_Head_Is", "image"), "\"sysres:GroupHead\\\\Default_L2.png\"");
  EXPECT_EQ(Prop(u"Group_Head_Is", "headSize"), "40");
  // Send stays disabled until the key arrives, though the validation area is already visible.
  EXPECT_EQ(Prop(u"Send_Btn", "enabled"), "0");
  EXPECT_EQ(Prop(u"AddGroup_Author_Gp", "hidden"), "0");
}

// The client's group list, except that it lists none of the user's groups: a group the client has
// kept the information of, which the user has left.
class GroupsLeftList : public kw::HostObject<IKwGroupListService> {
 public:
  HRESULT GetGroup(DWORD groupUin, IKwGroup** group) override { return list_->GetGroup(groupUin, group); }
  HRESULT GetGroupCode(DWORD groupUin, DWORD* code) override { return list_->GetGroupCode(groupUin, code); }
  // Hands out a new, empty array, so the user counts as a member of nothing, while GetGroup still
  // finds kMyGroup.
  HRESULT GetGroupUinList(IKwArray** uins) override { return Util::Data::CreateKwArray(uins) ? S_OK : E_FAIL; }
  HRESULT Refresh(DWORD r) override { return list_->Refresh(r); }
  HRESULT JoinGroup(DWORD groupUin, IKwCallbackKey* callback) override { return list_->JoinGroup(groupUin, callback); }
  HRESULT SendJoinRequest(DWORD groupUin, IKwData* request, IKwCallbackKey* callback) override {
    return list_->SendJoinRequest(groupUin, request, callback);
  }
  // Has to be filled before the object is used, as the forwarding methods call through it without
  // a check.
  ComPtr<IKwGroupListService> list_;
};

// A group whose information the client holds shows its own head; any other the default one of its level.
TEST_F(AddGroupTest, AKnownGroupShowsItsOwnHead) {
  auto list = kw::MakeObject<GroupsLeftList>();
  // The client's own list is created before the mapping below. Once the service is mapped, asking
  // for it leads to this wrapper.
  kw::CreateGroupListService(IKwGroupListService::iid, list->list_.put_void());
  ComPtr<IUnknown> unknown;
  list->QueryInterface(IUnknown::iid, unknown.put_void());
  // The lambda holds its own reference to the wrapper, which keeps it alive for as long as the
  // mapping exists.
  kw::MapService(IKwGroupListService::iid, [unknown](REFIID riid, void** ppv) { return unknown->QueryInterface(riid, ppv); });
  CKwStringW own;
  ASSERT_TRUE(Util::Group::CHead(kMyGroup).GetHeadFile(own, 0));
  // With the ordinary list the user would be a member of kMyGroup; the empty uin list is what lets
  // the form open for it.
  ASSERT_EQ(mgr->AddGroup(Finger(GroupFingerRecord::kOptionValidated, kMyGroup).get()), S_OK);
  std::string quoted;  // as the tree prints a text: backslashes doubled
  for (char c : Util::Convert::WSToUtf8(own.View())) quoted += c == '\\' ? std::string("\\\\") : std::string(1, c);
  EXPECT_EQ(Prop(u"Group_Head_Is", "image"), "\"" + quoted + "\"");
  // Guards the check above: if the group's own head happened to be the default picture, the first
  // comparison alone would prove nothing.
  EXPECT_NE(Prop(u"Group_Head_Is", "image"), "\"sysres:GroupHead\\\\Default_L2.png\"");
}

// The creator line names the creator by the account text only for account type 2, else by uin.
TEST_F(AddGroupTest, TheCreatorsAccountTextFollowsTheAccountType) {
  struct Row {
    // nullopt leaves the account type out of the record altogether, which has to act like the
    // types other than 2.
    std::optional<BYTE> type;
    const char* shown;
  } rows[] = {{std::nullopt, "Ann(40001)"}, {BYTE(1), "Ann(40001)"}, {BYTE(2), "Ann(ann@club)"}, {BYTE(3), "Ann(40001)"}};
  // The account text is set in every row, so only the type can change the outcome: type 2 gives
  // "Ann(ann@club)", the rest "Ann(40001)". The window is closed after each row because an open
  // one would only be brought to the front and keep its old text.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.type ? int(*r.type) : -1);
    NewMgr();
    auto finger = Finger(GroupFingerRecord::kOptionValidated);
    finger->SetStr(GroupFingerRecord::strAccountValue, u"ann@club");
    if (r.type) finger->SetByte(GroupFingerRecord::cAccountType, *r.type);
    ASSERT_EQ(mgr->AddGroup(finger.get()), S_OK);
    EXPECT_EQ(Prop(u"prompt_GroupOwner_Rs", "link"), "\"" + std::string(r.shown) + "\"");
    while (ComPtr<IVuElement> window = Window()) window.query<IVuFrame>()->CloseFrame(nullptr);
  }
}

TEST_F(AddGroupTest, ValidationReplies) {
  struct Row {
    LONG result;
    HRESULT answer;
    std::optional<std::string> prompt;  // nullopt: the window is gone
    std::string sendEnabled;
  };
  // Only -2 clears the prompt and enables Send, and it does so even though no record comes with it
  // here. The results -3 and -4 share one text and -5 has its own. The unknown -9 is answered with
  // E_FAIL and leaves the loading text standing.
  const std::vector<Row> rows = {
      {-2, S_OK, "\"\"", "1"},
      {-3, S_OK, "\"" + Bundle(u"ReadValidInfoFail") + "\"", "0"},
      {-4, S_OK, "\"" + Bundle(u"ReadValidInfoFail") + "\"", "0"},
      {-5, S_OK, "\"" + Bundle(u"ReadValidInfoTimeOut") + "\"", "0"},
      {-6, S_FALSE, std::nullopt, ""},
      {-9, E_FAIL, "\"" + Bundle(u"IsLoadingValidCodeInfo") + "\"", "0"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.result);
    ASSERT_EQ(mgr->AddGroup(Finger(GroupFingerRecord::kOptionValidated).get()), S_OK);
    EXPECT_EQ(kw::AnswerGroupRequest(kw::kRequestValidate, row.result, nullptr), std::optional<HRESULT>(row.answer));
    if (row.prompt) {
      EXPECT_EQ(Prop(u"Server_Prompt_Rs", "text"), row.prompt);
      EXPECT_EQ(Prop(u"Send_Btn", "enabled"), row.sendEnabled);
      ComPtr<IVuElement> window = Window();
      ASSERT_TRUE(window);
      // The platform is not reset between these rows, so the window must be closed for the next
      // AddGroup to send a new key request.
      window.query<IVuFrame>()->CloseFrame(nullptr);
    } else {
      EXPECT_EQ(Window(), nullptr);
    }
    // -6 closes without a word; no other reply shows a box either.
    EXPECT_TRUE(Boxes().empty());
  }
}

TEST_F(AddGroupTest, RefusedKeyRequestSaysSo) {
  // Set before AddGroup, since the key request goes out during that call. AddGroup still succeeds
  // and the window stays open; the prompt tells the failure without any answer having come.
  kw::RefuseValidateInfo(E_FAIL);
  ASSERT_EQ(mgr->AddGroup(Finger(GroupFingerRecord::kOptionValidated).get()), S_OK);
  EXPECT_EQ(Prop(u"Server_Prompt_Rs", "text"), "\"" + Bundle(u"AddBuddy_ValidateCodeTimeOut") + "\"");
}

TEST_F(AddGroupTest, CtrlEnterSendsOnlyWhatAClickCould) {
  struct Row {
    const char* name;
    bool ctrl, shift, alt;
    DWORD key;
    bool withKey;     // the validation key arrived (Send enabled)
    bool sendHidden;
    bool sends;
  };
  // Each row after the first changes one thing: a modifier, the key, the missing validation key or
  // the hidden button. Enter is 0x0D and the letter A 0x41, as in the Windows virtual-key codes.
  const std::vector<Row> rows = {
      {"Ctrl+Enter", true, false, false, 0x0D, true, false, true},
      {"Enter", false, false, false, 0x0D, true, false, false},
      {"Ctrl+Shift+Enter", true, true, false, 0x0D, true, false, false},
      {"Ctrl+Alt+Enter", true, false, true, 0x0D, true, false, false},
      {"Ctrl+A", true, false, false, 0x41, true, false, false},
      {"Ctrl+Enter before the key", true, false, false, 0x0D, false, false, false},
      {"Ctrl+Enter with Send hidden", true, false, false, 0x0D, true, true, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    kw::ResetPlatform();
    ASSERT_TRUE(kw::WorldBuilder().Account(kSelf, u"Me").Install());
    NewMgr();
    if (row.withKey) {
      OpenWithKey();
    } else {
      ASSERT_EQ(mgr->AddGroup(Finger(GroupFingerRecord::kOptionValidated).get()), S_OK);
    }
    // The message is typed in every row, so an empty text can never be the reason that nothing was
    // sent.
    Type(u"Hello, let me in");
    // Hidden only after the key has arrived: the button is then enabled but out of sight, which
    // singles out visibility as the cause.
    if (row.sendHidden) {
      ComPtr<IVuElement> send;
      Window()->FindChild(CKwBSTR(u"Send_Btn"), send.put());
      send->SetHidden(TRUE);
    }
    // These are the virtual-key codes of Ctrl, Shift and Alt. All three are set in every row,
    // whether down or up, so no row depends on the state before it.
    kw::vu::SetKeyDown(0x11, row.ctrl);
    kw::vu::SetKeyDown(0x10, row.shift);
    kw::vu::SetKeyDown(0x12, row.alt);
    // The event returns 1 whether or not anything is sent, so the pending requests below are what
    // tells the rows apart.
    EXPECT_EQ(Raise(u"Author_Edit", 0x1c6, kw::MakeRecord({{u"key", row.key}}).get()), 1);
    const auto sent = kw::PendingGroupRequests(kw::kRequestJoinRequest);
    // Has to be an ASSERT, because sent[0] is read further down.
    ASSERT_EQ(sent.size(), row.sends ? 1u : 0u);
    if (!row.sends) continue;
    EXPECT_EQ(kw::DumpKwData(sent[0].request.get()),
              "{bufSignagure:<deadbeef>, strJoinMsg:\"Hello, let me in\"}");
    // Sending disables the button, so the same message cannot go out twice while the answer is
    // awaited.
    EXPECT_EQ(Prop(u"Send_Btn", "enabled"), "0");
    // The key's bytes go only into the request.
    for (const auto& line : kw::JournalLines()) EXPECT_EQ(line.find("deadbeef"), std::string::npos) << line;
  }
}

TEST_F(AddGroupTest, JoinRequestReplies) {
  struct Row {
    LONG result;
    std::string data;
    std::vector<std::string> boxes;
  };
  // Here -2 needs a record to count as sent; without one it is an error. A -4 without a server
  // text falls back to the general error, unlike the direct join, which shows an empty box. The
  // unknown -9 changes nothing.
  const std::vector<Row> rows = {
      {-2, "{dwGroupUin:30001}", {Box(u"HasSendValidInfo", "0x40")}},
      {-2, "", {Box(u"Group_JoinError", "0x40")}},
      {-3, "", {Box(u"Group_JoinError", "0x40")}},
      {-5, "", {Box(u"ADD_GROUP_TIMEOUT", "0x40")}},
      {-4, "{strFailPrompt:\"Not now\"}", {Bundle(u"AddGroup") + ": Not now 0x40"}},
      {-4, "{}", {Box(u"Group_JoinError", "0x40")}},
      {-9, "", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.result) + " " + row.data);
    kw::ResetPlatform();
    ASSERT_TRUE(kw::WorldBuilder().Account(kSelf, u"Me").Install());
    NewMgr();
    OpenWithKey();
    EXPECT_EQ(Raise(u"Send_Btn", 0x1003), 1);
    ComPtr<IKwData> data = Record(row.data);
    EXPECT_EQ(kw::AnswerGroupRequest(kw::kRequestJoinRequest, row.result, data.get()), std::optional<HRESULT>(S_OK));
    EXPECT_EQ(Boxes(), row.boxes);
    // Every box ends the window; an unknown answer leaves it as it was.
    EXPECT_EQ(Window() != nullptr, row.boxes.empty());
  }
}

// A join or join request that cannot be sent gets no answer, so the window tells the failure
// itself, as a failure reply would, instead of waiting for nothing.
TEST_F(AddGroupTest, JoinThatFailsToSendSaysSo) {
  struct Row {
    const char* kind;
    bool validated;
  };
  // The first kind is sent by AddGroup itself, the second by a click on Send after the key has
  // come.
  for (const Row& row : {Row{kw::kRequestJoin, false}, Row{kw::kRequestJoinRequest, true}}) {
    SCOPED_TRACE(row.kind);
    kw::ResetPlatform();
    ASSERT_TRUE(kw::WorldBuilder().Account(kSelf, u"Me").Install());
    NewMgr();
    // The failure is tied to one kind of request, so in the second row the key request still goes
    // through before the join request fails.
    kw::FailNextJoinSend(row.kind, E_FAIL);
    if (row.validated) {
      OpenWithKey();
      EXPECT_EQ(Raise(u"Send_Btn", 0x1003), 1);
    } else {
      // AddGroup reports success even though the send failed; the user learns of it from the box,
      // and the window is gone.
      ASSERT_EQ(mgr->AddGroup(Finger(GroupFingerRecord::kOptionAnyone).get()), S_OK);
    }
    EXPECT_TRUE(kw::PendingGroupRequests(row.kind).empty());
    EXPECT_EQ(Boxes(), std::vector<std::string>{Box(u"Group_JoinError", "0x40")});
    EXPECT_EQ(Window(), nullptr);
  }
}

TEST_F(AddGroupTest, SecondAddGroupBringsTheWindowToFront) {
  ASSERT_EQ(mgr->AddGroup(Finger(GroupFingerRecord::kOptionValidated).get()), S_OK);
  // The journal must not grow during the second call, which shows that neither a bind nor a
  // request was repeated.
  const size_t before = kw::JournalLines().size();
  EXPECT_EQ(kw::vu::GetProperty(Window().get(), "front"), std::nullopt);
  ASSERT_EQ(mgr->AddGroup(Finger(GroupFingerRecord::kOptionValidated).get()), S_OK);
  EXPECT_EQ(kw::JournalLines().size(), before) << "no new request";
  EXPECT_EQ(kw::vu::GetProperty(Window().get(), "front"), "1");
  EXPECT_EQ(kw::vu::GetProperty(Window().get(), "showCommand"), "5");
  EXPECT_EQ(kw::PendingGroupRequests(kw::kRequestValidate).size(), 1u);
}

TEST_F(AddGroupTest, ClosedWindowStartsAgain) {
  ASSERT_EQ(mgr->AddGroup(Finger(GroupFingerRecord::kOptionValidated).get()), S_OK);
  EXPECT_EQ(Raise(u"Cancel_Btn", 0x1003), 1);
  EXPECT_EQ(Window(), nullptr);
  ASSERT_EQ(mgr->AddGroup(Finger(GroupFingerRecord::kOptionValidated).get()), S_OK);
  EXPECT_NE(Window(), nullptr);
  // The first request was never answered and is still pending after its window closed, so the
  // second one makes two.
  EXPECT_EQ(kw::PendingGroupRequests(kw::kRequestValidate).size(), 2u);
}

TEST_F(AddGroupTest, RefusingGroupShowsOnlyABoxEvenForAMember) {
  // The user is in kMyGroup, yet the refusal is shown and not the member box: the group's option
  // is looked at before membership.
  ASSERT_EQ(mgr->AddGroup(Finger(GroupFingerRecord::kOptionNobody, kMyGroup).get()), S_OK);
  EXPECT_EQ(Boxes(), std::vector<std::string>{Box(u"AddGroupResultFrame_Refuse", "0x30")});
  EXPECT_EQ(Window(), nullptr);
}

TEST_F(AddGroupTest, MemberBoxStaysOpenUntilTheNextAnswer) {
  ASSERT_EQ(mgr->AddGroup(Finger(GroupFingerRecord::kOptionAnyone, kMyGroup).get()), S_OK);
  EXPECT_EQ(Window(), nullptr);
  EXPECT_TRUE(kw::PendingGroupRequests(kw::kRequestJoin).empty());
  // Boxes() lists every box ever shown, while this counts those still open. After the second call
  // the numbers are 2 and 1.
  EXPECT_EQ(kw::OpenMessageBoxCount(), 1u);
  ASSERT_EQ(mgr->AddGroup(Finger(GroupFingerRecord::kOptionAnyone, kMyGroup).get()), S_OK);
  EXPECT_EQ(kw::OpenMessageBoxCount(), 1u) << "the first box is closed before the second opens";
  EXPECT_EQ(Boxes(), (std::vector<std::string>{Box(u"YouHaveInTheGroup", "0x40"), Box(u"YouHaveInTheGroup", "0x40")}));
  // The manager is released while its second box is still open, so that path runs too.
  mgr = nullptr;
}

TEST_F(AddGroupTest, WindowThatCannotBeMadeFails) {
  kw::vu::SetCreateFailure(IVuFrame::iid, E_FAIL);
  EXPECT_EQ(mgr->AddGroup(Finger(GroupFingerRecord::kOptionValidated).get()), E_FAIL);
  EXPECT_TRUE(kw::PendingGroupRequests(kw::kRequestValidate).empty());
  // S_OK lifts the failure. The same manager then opens the window and sends one request, so the
  // failed attempt left nothing behind that blocks it.
  kw::vu::SetCreateFailure(IVuFrame::iid, S_OK);
  EXPECT_EQ(mgr->AddGroup(Finger(GroupFingerRecord::kOptionValidated).get()), S_OK);
  EXPECT_EQ(kw::PendingGroupRequests(kw::kRequestValidate).size(), 1u);
}

TEST_F(AddGroupTest, GroupLineOpensTheSettingsWindowInSearchMode) {
  auto config = kw::MakeObject<fakes::FakeGroupConfigFrameMgr>();
  // Mapped before the click, as the settings window is looked up through this service.
  fakes::MapServiceObject(IGroupConfigFrameMgr::iid, config);
  ASSERT_EQ(mgr->AddGroup(Finger(GroupFingerRecord::kOptionValidated).get()), S_OK);
  EXPECT_EQ(Raise(u"Prompt_GroupInfo_Rs", 0x65), 1);
  // Has to be an ASSERT, because the first call is read next. The expected text shows both ids in
  // their places, 30001 for the server and 777 for the local one, and an empty remark, which
  // Finger does not set.
  ASSERT_EQ(config->Requests().size(), 1u);
  EXPECT_EQ(config->Calls()[0],
            "ShowGroupConfigFrame({dwGroupSvrID:30001, nPage:1, nMode:2, strGroupName:\"Go\", strGroupRemark:\"\", "
            "strMemo:\"Board games\", dwGroupOwnerUin:40001, cGroupOption:2, dwGroupLocalID:777, dwGroupClass:9, "
            "dwGroupLevel:2}) new window");
  // The owner line leads elsewhere: it shows the contact card of 40001, which the journal records
  // as its last line.
  EXPECT_EQ(Raise(u"prompt_GroupOwner_Rs", 0x65), 1);
  EXPECT_EQ(kw::JournalLines().back(), "contactinfo.show 40001");
}

}  // namespace
