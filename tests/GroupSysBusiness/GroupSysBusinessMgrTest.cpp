// The group system business: operation pushes decoded into bars in the group's chat window, the
// stored bar shown again when the window opens and forgotten when the user closes it, and the
// answers to the tray and the message list.
#include <string>
#include <vector>

#include "GroupSysBusiness/GroupOperationMsgCodec.h"
#include "SysBusinessTestSupport.h"
#include "kw/core/DataReportExt.h"
#include "kw/plinth/Journal.h"
#include "kw/plinth/KwDataText.h"
#include "kw/plinth/Log.h"
#include "kw/plinth/Perf.h"
#include "kw/plinth/TextConvert.h"
#include "kw/trellis/ChatFrames.h"
#include "kw/trellis/ChatTips.h"
#include "support/ReportRecorder.h"
#include "support/HostileAddresses.h"

namespace sysbiz {
namespace {

using kw::ComPtr;

// Sends hand-built group operation packets to the system receiver that the manager exposes, then
// looks for the effect in three places: the tips shown in the chat window, the bar record stored
// for the group, and the returned code. A bar becomes visible only while the group's chat window
// is open, so tests that look at tips open it first, and the others read the stored record. Some
// tests go round the packet decoder and call WriteGroupBar, DropGroupBar or the chat-frame event
// sink directly. The fixture resets the platform around each test, but tips and stored bars carry
// over between the rows of one loop.
const std::string kThreeItems =
    "<YellowBar><Item text=\"A\"/>"
    "<Item text=\"B\" link=\"1\" url=\"https://qun.tessel.invalid/b?$clientuin=$&amp;$clientkey=$\"/>"
    "<Item text=\"C\" link=\"1\" url=\"http://example.com/c?$groupuin=$&amp;x=$groupuin=$\"/></YellowBar>";

// A missing array, a null array and an array with no elements all come back as an empty vector, so
// a test that expects no links does not tell these apart.
std::vector<std::string> Strings(IKwData* record, LPCWSTR key) {
  std::vector<std::string> out;
  ComPtr<IKwArray> list;
  if (FAILED(record->GetArray(key, list.put())) || !list) return out;
  long count = 0;
  list->GetCount(&count);
  for (long i = 0; i < count; ++i) {
    CKwBSTR text;
    list->GetStr(i, text.put());
    out.push_back(Util::Convert::WSToUtf8(text.View()));
  }
  return out;
}

std::string Str(IKwData* record, LPCWSTR key) {
  return Util::Convert::WSToUtf8(Util::Data::GetKwDataStr(record, key));
}

// Stores the values with SetInt, the signed kind; the kind matters to the manager when it compares
// bar ids. Data({}) gives a record without fields, which OnEvent answers with S_OK, whereas a null
// record gets E_INVALIDARG.
ComPtr<IKwData> Data(std::initializer_list<std::pair<LPCWSTR, int>> fields) {
  ComPtr<IKwData> data;
  Util::Data::CreateKwData(data.put());
  for (const auto& [key, value] : fields) data->SetInt(key, value);
  return data;
}

// Folds two states of the map into one number: -100 means that the group has no stored bar, while
// -1 is an id the manager itself stores, for a bar that no window has shown yet. Tests rely on the
// two being different.
int StoredBarId(CKwGroupSysBusinessMgr* mgr, DWORD group) {
  ComPtr<IKwData> content;
  if (FAILED(mgr->GetGroupBar(group, content.put()))) return -100;
  int id = -100;
  content->GetInt(u"nBlueBarID", &id);
  return id;
}

class GroupSysBusinessMgrTest : public SysBusinessTest {};

TEST_F(GroupSysBusinessMgrTest, SinksAndInterfaces) {
  ComPtr<IUnknown> identity = kw::GetModuleInstance(CLSID_KwGroupSysBusinessMgr);
  ASSERT_TRUE(identity);
  EXPECT_TRUE(identity.query<IPlatformComponentEx>());
  EXPECT_TRUE(identity.query<IPlatformComponent>());
  EXPECT_TRUE(identity.query<IDispatch>());
  EXPECT_TRUE(identity.query<IProvideClassInfo>());
  // These are the three interfaces the fixture lists when it adds the manager as a component, so a
  // refusal here would also cut off the pushes and the answers of the other tests.
  for (const IID& iid : {IKwSYSReceiver::iid, IKwTrayMgrExt::iid, IMsgListItemExt::iid}) {
    ComPtr<IUnknown> sink;
    EXPECT_EQ(mgr->GetSink(iid, 0, 0, sink.put()), S_OK);
    EXPECT_TRUE(sink);
  }
  // The pointer starts as a non-null dummy so that the null check below proves GetSink clears the
  // out parameter even when it refuses.
  IUnknown* refused = reinterpret_cast<IUnknown*>(0x1);
  EXPECT_EQ(mgr->GetSink(IChatFrameExt::iid, 0, 0, &refused), E_FAIL);
  EXPECT_EQ(refused, nullptr) << "out null";
  // The chat-frame interface is refused by GetSink because it reaches the core another way:
  // connecting registers it as a sink. The fixture has already started the components, so one
  // registration exists before this test calls Connect itself.
  EXPECT_EQ(kw::GetRegistrations(IChatFrameExt::iid).size(), 1u);
  EXPECT_EQ(mgr->Connect(), S_OK);
  EXPECT_EQ(kw::GetRegistrations(IChatFrameExt::iid).size(), 1u) << "a second Connect does not register again";
  // Disconnect has to take the registration back, otherwise window events would still reach a
  // manager that has been disconnected.
  EXPECT_EQ(mgr->Disconnect(), S_OK);
  EXPECT_TRUE(kw::GetRegistrations(IChatFrameExt::iid).empty());
}

TEST_F(GroupSysBusinessMgrTest, PushShowsBarInOpenGroupWindow) {
  ASSERT_EQ(kw::chat::OpenChatWindow(1, kGroup), S_OK);
  ASSERT_EQ(Push(Packet::Bar(kThreeItems)), S_OK);

  const auto tips = kw::chat::ShownTips();
  ASSERT_EQ(tips.size(), 1u);
  EXPECT_EQ(tips[0].uin, kGroup);
  EXPECT_EQ(tips[0].chatType, 1u);
  IKwData* bar = tips[0].bar.get();
  // The text joins all items, linked or not: A, B and C give "ABC". Only the linked items appear
  // again in the two parallel arrays below, so A is missing there.
  EXPECT_EQ(Str(bar, u"strText"), "ABC");
  DWORD icon = 0, close = 0;
  bar->GetDWord(u"nIconIndex", &icon);
  bar->GetDWord(u"bCloseButton", &close);
  EXPECT_EQ(icon, 2u);
  EXPECT_EQ(close, 1u);
  EXPECT_EQ(Strings(bar, u"parrSubItems"), (std::vector<std::string>{"B", "C"}));
  // A placeholder keeps its name and loses its dollar signs: $clientuin=$ becomes clientuin=10001.
  // It is replaced wherever it stands, even as the value of another parameter, which is why
  // x=$groupuin=$ ends as x=groupuin=5001. The &amp; of the XML has already become a plain & by
  // then.
  EXPECT_EQ(Strings(bar, u"parrSubLinks"),
            (std::vector<std::string>{"https://qun.tessel.invalid/b?clientuin=10001&clientkey=CK-0123456789",
                                      "http://example.com/c?groupuin=5001&x=groupuin=5001"}));
  // The stored record carries the id of the tip on screen; a later close is matched against it.
  EXPECT_EQ(StoredBarId(mgr, kGroup), tips[0].id);
  // The key is part of the address on the bar, as checked above, yet no journal line may contain
  // it.
  for (const std::string& line : kw::JournalLines())
    EXPECT_EQ(line.find("CK-0123456789"), std::string::npos) << "the client key is masked: " << line;
}

// A pushed link that the address rule refuses stays plain text; the bar keeps its other items.
TEST_F(GroupSysBusinessMgrTest, PushedLinksFollowTheAddressRule) {
  ASSERT_EQ(kw::chat::OpenChatWindow(1, kGroup), S_OK);
  // The window stays open and earlier tips remain in the list, so each round reads back(), the tip
  // of its own write.
  for (const AddressCase& c : HostileAddresses()) {
    SCOPED_TRACE(c.name);
    ComPtr<IKwData> content, item;
    ComPtr<IKwArray> items;
    Util::Data::CreateKwData(content.put());
    Util::Data::CreateKwData(item.put());
    Util::Data::CreateKwArray(items.put());
    // This is the record shape that the XML parser yields, with bTxt1Link as a DWORD. Building it
    // by hand lets an address reach the manager exactly as listed, without XML escaping on the
    // way.
    item->SetStr(u"strTxt1Text", u"go");
    item->SetDWord(u"bTxt1Link", 1);
    item->SetStr(u"strTxt1Url", c.address.c_str());
    items->AppendData(item.get());
    content->SetArray(u"arContent", items.get());
    mgr->WriteGroupBar(kGroup, content.get());
    const auto tips = kw::chat::ShownTips();
    ASSERT_FALSE(tips.empty());
    EXPECT_EQ(Strings(tips.back().bar.get(), u"parrSubLinks"),
              c.web ? std::vector<std::string>{Util::Convert::WSToUtf8(c.address)} : std::vector<std::string>{});
  }
}

TEST_F(GroupSysBusinessMgrTest, UrlPlaceholders) {
  struct Row {
    const char* url;
    const char* expected;
  };
  // The third row shows that the host check ignores letter case and accepts a port. In the rows
  // with a foreign host the whole placeholder goes, name included, so "/?$clientkey=$" leaves
  // "/?"; the address itself stays a link. The host that counts is the real one: text before an @,
  // or a known name used as a prefix of a longer host, does not earn the key. The user's number,
  // unlike the key, goes to any host.
  const Row rows[] = {
      {"http://qun.tessel.invalid/plain", "http://qun.tessel.invalid/plain"},
      {"http://x.invalid/?$groupuin=$&$groupuin=$", "http://x.invalid/?groupuin=5001&groupuin=5001"},
      {"https://QUN.tessel.invalid:443/?$clientkey=$", "https://QUN.tessel.invalid:443/?clientkey=CK-0123456789"},
      // The key goes to our own hosts only, never to a host the push chose.
      {"http://evil.invalid/?$clientkey=$", "http://evil.invalid/?"},
      {"http://qun.tessel.invalid@evil.invalid/?$clientkey=$", "http://qun.tessel.invalid@evil.invalid/?"},
      {"http://qun.tessel.invalid.evil.invalid/?$clientkey=$", "http://qun.tessel.invalid.evil.invalid/?"},
      {"http://x.invalid/?$clientuin=$", "http://x.invalid/?clientuin=10001"},
  };
  ASSERT_EQ(kw::chat::OpenChatWindow(1, kGroup), S_OK);
  for (const Row& row : rows) {
    ComPtr<IKwData> content, item;
    ComPtr<IKwArray> items;
    Util::Data::CreateKwData(content.put());
    Util::Data::CreateKwData(item.put());
    Util::Data::CreateKwArray(items.put());
    item->SetStr(u"strTxt1Text", u"go");
    item->SetDWord(u"bTxt1Link", 1);
    item->SetStr(u"strTxt1Url", Util::Convert::Utf8ToWS(row.url).GetString());
    items->AppendData(item.get());
    content->SetArray(u"arContent", items.get());
    mgr->WriteGroupBar(kGroup, content.get());
    const auto tips = kw::chat::ShownTips();
    ASSERT_FALSE(tips.empty());
    EXPECT_EQ(Strings(tips.back().bar.get(), u"parrSubLinks"), std::vector<std::string>{row.expected}) << row.url;
  }
}

TEST_F(GroupSysBusinessMgrTest, OnlyWebAddressesStayLinks) {
  struct Row {
    const char* url;
    bool link;
  };
  const Row rows[] = {
      {"https://qun.tessel.invalid/a", true},
      {"HTTP://example.com/b?$groupuin=$", true},
      {"javascript:alert(1)", false},
      {"file:///etc/passwd", false},
      {"ftp://example.com/c", false},
      {"http:///no-host", false},
      {"qun.tessel.invalid/d", false},
      {"", false},
  };
  ASSERT_EQ(kw::chat::OpenChatWindow(1, kGroup), S_OK);
  for (const Row& row : rows) {
    // The address is pasted into the XML unescaped, so a row must not contain a quote, an
    // ampersand or an angle bracket; the document would no longer parse and the push would fail
    // for the wrong reason.
    const std::string xml = "<YellowBar><Item text=\"see \"/><Item text=\"here\" link=\"1\" url=\"" +
                            std::string(row.url) + "\"/></YellowBar>";
    ASSERT_EQ(Push(Packet::Bar(xml)), S_OK) << row.url;
    const auto tips = kw::chat::ShownTips();
    ASSERT_FALSE(tips.empty());
    IKwData* bar = tips.back().bar.get();
    EXPECT_EQ(Str(bar, u"strText"), "see here") << "the text stays: " << row.url;
    // A refused address drops the item from both arrays together. They are read side by side, so
    // their lengths have to stay equal.
    EXPECT_EQ(Strings(bar, u"parrSubItems").size(), row.link ? 1u : 0u) << row.url;
    EXPECT_EQ(Strings(bar, u"parrSubLinks").size(), row.link ? 1u : 0u) << row.url;
  }
}

// The packet is a good one in every row, which leaves the route data as the only reason for a
// refusal. The group must be present as a DWORD and must be one that the account belongs to.
TEST_F(GroupSysBusinessMgrTest, PushWithoutOneOfTheAccountsGroupsIsDropped) {
  struct Row {
    const char* name;
    ComPtr<IKwData> route;
    HRESULT expected;
    const char16_t* log;
  };
  // The record holds some other field, so this row tests a missing group and not missing route
  // data.
  ComPtr<IKwData> noUin;
  Util::Data::CreateKwData(noUin.put());
  noUin->SetStr(u"strOther", u"x");
  ComPtr<IKwData> uinAsText;
  Util::Data::CreateKwData(uinAsText.put());
  // The text names a group the account does have, but in the wrong kind; it counts as no group at
  // all.
  uinAsText->SetStr(u"dwMsgFromUin", u"5001");
  // The two refusals differ in code and log line: a group that cannot be read gives E_INVALIDARG,
  // a group that was read but is unknown gives E_FAIL. Group 0 is of the second sort, since the
  // field is there.
  const Row rows[] = {
      {"no group in the route", noUin, E_INVALIDARG, u"push without dwMsgFromUin dropped"},
      {"the group as text", uinAsText, E_INVALIDARG, u"push without dwMsgFromUin dropped"},
      {"a group of nobody here", RouteData(9999), E_FAIL, u"push for group 9999 that is not the account's dropped"},
      {"group 0", RouteData(0), E_FAIL, u"push for group 0 that is not the account's dropped"},
  };
  for (const Row& row : rows) {
    // The log is cleared for each row because two rows share the same line; without this the
    // second could be satisfied by the first one's entry.
    kw::Logs().Clear();
    EXPECT_EQ(Receiver()->OnSysDataCome(0x2D, row.route.get(), Packet::Bar(kThreeItems).Buffer().get()), row.expected)
        << row.name;
    EXPECT_TRUE(kw::Logs().Find(-1, u"Tessel", row.log).has_value()) << row.name;
    // Looks under the rejected numbers and under the real group too, so a push that was filed
    // under the wrong group would also be noticed.
    for (DWORD group : {0u, 9999u, kGroup}) {
      ComPtr<IKwData> content;
      EXPECT_EQ(mgr->GetGroupBar(group, content.put()), E_FAIL) << row.name << " " << group;
    }
  }
  EXPECT_TRUE(kw::chat::ShownTips().empty());
}

TEST_F(GroupSysBusinessMgrTest, DroppedPushes) {
  struct Row {
    const char* name;
    WORD command;
    bool routeData;
    Packet packet;
    HRESULT expected;
  };
  // The decoder accepts type 10, as DecoderFields shows; it is the manager that drops it, because
  // such a record brings no bar.
  Packet type10 = Packet::Head();
  type10.U16(4).U16(10).Raw("tail");
  Packet truncatedXml = Packet::Head();
  // The length head promises 100 bytes, but only the 12 bytes of "<YellowBar/>" follow.
  truncatedXml.U16(0).U16(11).U32(100).Raw("<YellowBar/>");
  Packet noLenHead = Packet::Head();
  // One byte stands where the four-byte XML length should be. The next packet does the same to the
  // two-byte type.
  noLenHead.U16(0).U16(11).U8(0);
  Packet noType = Packet::Head();
  noType.U16(0).U8(0);
  Packet shortHead;
  // Ends after 9 bytes, three fields into the 22-byte head that Packet::Head writes.
  shortHead.U32(100001).U8(1).U32(77);
  const Row rows[] = {
      {"wrong command", 0x2C, true, Packet::Bar(kThreeItems), E_FAIL},
      {"no route data", 0x2D, false, Packet::Bar(kThreeItems), E_INVALIDARG},
      {"version 2", 0x2D, true, Packet::Head(2).U16(0).U16(11).U32(0), E_FAIL},
      {"type 10", 0x2D, true, type10, E_FAIL},
      {"xml shorter than its head", 0x2D, true, truncatedXml, E_FAIL},
      {"length head cut", 0x2D, true, noLenHead, E_FAIL},
      {"type cut", 0x2D, true, noType, E_FAIL},
      {"head cut", 0x2D, true, shortHead, E_FAIL},
      {"empty packet", 0x2D, true, Packet{}, E_FAIL},
      {"xml that does not parse", 0x2D, true, Packet::Bar("<YellowBar><Item"), E_FAIL},
      {"xml of another root", 0x2D, true, Packet::Bar("<Other/>"), E_FAIL},
  };
  // The window is open so that the empty tip list at the end is due to the drops and not to the
  // lack of a window.
  ASSERT_EQ(kw::chat::OpenChatWindow(1, kGroup), S_OK);
  for (const Row& row : rows) {
    // Push always builds route data, so the row without any has to call the receiver itself.
    HRESULT hr = row.routeData
                     ? Push(row.packet, kGroup, row.command)
                     : Receiver()->OnSysDataCome(row.command, nullptr, row.packet.Buffer().get());
    EXPECT_EQ(hr, row.expected) << row.name;
    ComPtr<IKwData> content;
    // Checked after each row: an entry left by one bad push would otherwise go unnoticed among the
    // later ones.
    EXPECT_EQ(mgr->GetGroupBar(kGroup, content.put()), E_FAIL) << row.name;
  }
  EXPECT_TRUE(kw::chat::ShownTips().empty());
  // A missing packet answers E_FAIL, unlike missing route data, which answers E_INVALIDARG.
  EXPECT_EQ(Receiver()->OnSysDataCome(0x2D, RouteData(kGroup).get(), nullptr), E_FAIL) << "no packet";
}

TEST_F(GroupSysBusinessMgrTest, DecoderFields) {
  ComPtr<ICmdCodec> codec;
  ASSERT_EQ(mgr->CreateGroupOperationMsgCodec(codec.put()), S_OK);
  Packet type10 = Packet::Head();
  // The length field says 0x1234 although four bytes follow. The decoder does not hold it against
  // the real size; it only passes it on.
  type10.U16(0x1234).U16(10).Raw("rest");
  ComPtr<IKwData> record;
  ASSERT_EQ(codec->DecodeBuffer(type10.Buffer().get(), record.put(), nullptr), S_OK);
  EXPECT_EQ(kw::DumpKwData(record.get()).find("unknow") != std::string::npos, true);
  ComPtr<IKwBuffer> tail, length;
  ASSERT_EQ(record->GetBuf(u"unknow", tail.put()), S_OK);
  EXPECT_EQ(CKwBuffer(tail.get()).View(), "rest");
  // The length is kept as its two raw bytes in wire order, high byte first, and not as a number.
  // The expected view gives its size explicitly so that the comparison covers exactly two bytes.
  ASSERT_EQ(record->GetBuf(u"BufferLenth", length.put()), S_OK);
  EXPECT_EQ(CKwBuffer(length.get()).View(), std::string_view("\x12\x34", 2));
  DWORD sendUin = 0, seq = 0;
  BYTE ver = 0;
  record->GetDWord(GroupOperationKeys::kSendUin, &sendUin);
  record->GetDWord(GroupOperationKeys::kMsgSeq, &seq);
  record->GetByte(GroupOperationKeys::kVer, &ver);
  // 10002, 77 and 1 are the values Packet::Head writes as its last, third and last but one fields,
  // so a decoder that slipped by a field would show here.
  EXPECT_EQ(sendUin, 10002u);
  EXPECT_EQ(seq, 77u);
  EXPECT_EQ(ver, 1);

  // Lets go of the first record, so that what is read next can only come from the second decode.
  record = nullptr;
  ASSERT_EQ(codec->DecodeBuffer(Packet::Bar("<YellowBar/>").Buffer().get(), record.put(), nullptr), S_OK);
  ComPtr<IKwBuffer> xml;
  // The XML arrives without its four-byte length head, just the document's own bytes.
  ASSERT_EQ(record->GetBuf(GroupOperationKeys::kContentXml, xml.put()), S_OK);
  EXPECT_EQ(CKwBuffer(xml.get()).View(), "<YellowBar/>");
}

TEST_F(GroupSysBusinessMgrTest, SecondPushReplacesAndOldCloseKeepsEntry) {
  ASSERT_EQ(kw::chat::OpenChatWindow(1, kGroup), S_OK);
  ASSERT_EQ(Push(Packet::Bar("<YellowBar><Item text=\"first\"/></YellowBar>")), S_OK);
  // The map keeps one entry for a group, and each shown bar gets an id of its own, so the second
  // push overwrites the first entry with a different id.
  const int firstId = StoredBarId(mgr, kGroup);
  ASSERT_EQ(Push(Packet::Bar("<YellowBar><Item text=\"second\"/></YellowBar>")), S_OK);
  const int secondId = StoredBarId(mgr, kGroup);
  EXPECT_NE(firstId, secondId);

  // The first tip is still on screen after the second push, which is why it can be closed. The
  // close carries firstId, the entry now holds secondId, and so the entry has to survive.
  ASSERT_TRUE(kw::chat::CloseTip(firstId));
  EXPECT_EQ(StoredBarId(mgr, kGroup), secondId) << "closing the older bar keeps the entry";
  ASSERT_TRUE(kw::chat::CloseTip(secondId));
  ComPtr<IKwData> content;
  EXPECT_EQ(mgr->GetGroupBar(kGroup, content.put()), E_FAIL) << "closing the stored bar forgets it";
}

TEST_F(GroupSysBusinessMgrTest, WindowOpeningShowsStoredBarAgain) {
  // No window yet: nothing is shown, the content is kept with the id the write answered.
  ASSERT_EQ(Push(Packet::Bar(kThreeItems)), S_OK);
  EXPECT_TRUE(kw::chat::ShownTips().empty());
  EXPECT_EQ(StoredBarId(mgr, kGroup), -1);

  // Opening the window does not bring the bar back by itself in this setting: the first rows below
  // still find no tip. The event that does it is sent by hand.
  ASSERT_EQ(kw::chat::OpenChatWindow(1, kGroup), S_OK);
  struct Row {
    const char* name;
    DWORD frameId;
    DWORD event;
    ComPtr<IKwData> data;
    size_t shownAfter;
  };
  // Event 15 shows the bar only if the record gives frame type 1 and the group has an entry. The
  // row that does show it comes last because tips add up; placed earlier, it would upset the zero
  // counts of the others.
  const Row rows[] = {
      {"discussion window", kGroup, 15, Data({{u"nChatFrameType", 3}}), 0},
      {"no frame type", kGroup, 15, Data({}), 0},
      {"group without entry", kOtherGroup, 15, Data({{u"nChatFrameType", 1}}), 0},
      {"other event", kGroup, 16, Data({{u"nChatFrameType", 1}}), 0},
      {"group window", kGroup, 15, Data({{u"nChatFrameType", 1}}), 1},
  };
  // The manager's is the only chat-frame sink registered, as SinksAndInterfaces checks, so the
  // first one is the right one.
  ComPtr<IChatFrameExt> ext = kw::GetRegisteredSinks<IChatFrameExt>(IChatFrameExt::iid, GUID_NULL).at(0);
  for (const Row& row : rows) {
    EXPECT_EQ(ext->OnEvent(row.frameId, row.event, row.data.get()), S_OK) << row.name;
    EXPECT_EQ(kw::chat::ShownTips().size(), row.shownAfter) << row.name;
  }
  EXPECT_EQ(ext->OnEvent(kGroup, 15, nullptr), E_INVALIDARG);
  // The id moves from -1 to that of the new tip. Without this update, closing the bar now on
  // screen would match nothing and the bar would return at the next opening.
  EXPECT_EQ(StoredBarId(mgr, kGroup), kw::chat::ShownTips().at(0).id) << "the stored record carries the new id";
}

TEST_F(GroupSysBusinessMgrTest, CloseWithoutBarIdKeepsABarNotShownYet) {
  // No window: the bar is kept with the id of no bar.
  ASSERT_EQ(Push(Packet::Bar(kThreeItems)), S_OK);
  ASSERT_EQ(StoredBarId(mgr, kGroup), -1);
  ComPtr<IChatFrameExt> ext = kw::GetRegisteredSinks<IChatFrameExt>(IChatFrameExt::iid, GUID_NULL).at(0);
  // Event 18 reports a closed bar. The stored id is -1 at this point, so neither a missing id nor
  // an explicit -1 may count as a match; otherwise a bar that nobody has seen yet would be lost.
  EXPECT_EQ(ext->OnEvent(kGroup, 18, Data({}).get()), S_OK);
  EXPECT_EQ(StoredBarId(mgr, kGroup), -1) << "a close that names no bar";
  EXPECT_EQ(ext->OnEvent(kGroup, 18, Data({{u"nBlueBarID", -1}}).get()), S_OK);
  EXPECT_EQ(StoredBarId(mgr, kGroup), -1) << "-1 is no bar";

  // The window opens and shows it; closing that bar forgets it.
  ASSERT_EQ(kw::chat::OpenChatWindow(1, kGroup), S_OK);
  ASSERT_EQ(ext->OnEvent(kGroup, 15, Data({{u"nChatFrameType", 1}}).get()), S_OK);
  const int shown = StoredBarId(mgr, kGroup);
  ASSERT_NE(shown, -1);
  // Now the id is a real one and equals the stored one, so the same event removes the entry.
  EXPECT_EQ(ext->OnEvent(kGroup, 18, Data({{u"nBlueBarID", shown}}).get()), S_OK);
  EXPECT_EQ(StoredBarId(mgr, kGroup), -100) << "forgotten";
}

TEST_F(GroupSysBusinessMgrTest, DropNeedsSignedIdOfSameValue) {
  struct Row {
    const char* name;
    bool asDWord;  // the stored id written as another kind
    bool remove;   // the stored id missing
    long closedId;
    bool kept;
  };
  const Row rows[] = {
      {"same id", false, false, 7, false},
      {"other id", false, false, 8, true},
      {"id of another kind", true, false, 7, true},
      {"no id", false, true, 7, true},
  };
  for (const Row& row : rows) {
    ComPtr<IKwData> content;
    Util::Data::CreateKwData(content.put());
    // Writes the stored id as a DWORD, leaves it out, or writes it as an int. Only the int 7
    // matches a close of 7; the DWORD 7 has the same value but is another kind, and the entry is
    // kept.
    if (row.asDWord)
      content->SetDWord(u"nBlueBarID", 7);
    else if (!row.remove)
      content->SetInt(u"nBlueBarID", 7);
    ComPtr<IKwArray> empty;
    Util::Data::CreateKwArray(empty.put());
    content->SetArray(u"arContent", empty.get());
    // Store through a push-free path: the map is filled by a push, so go through the event.
    ASSERT_EQ(Push(Packet::Bar("<YellowBar/>")), S_OK);
    ComPtr<IKwData> stored;
    // GetGroupBar hands out the stored record itself and not a copy. The test depends on that:
    // changing this record changes what DropGroupBar will find.
    ASSERT_EQ(mgr->GetGroupBar(kGroup, stored.put()), S_OK);
    // Cleared first because the push has already written an id into it, which would otherwise
    // remain in the row that needs none.
    stored->Clear();
    content->CopyTo(stored.get());
    mgr->DropGroupBar(kGroup, row.closedId);
    ComPtr<IKwData> after;
    EXPECT_EQ(SUCCEEDED(mgr->GetGroupBar(kGroup, after.put())), row.kept) << row.name;
  }
  mgr->DropGroupBar(kOtherGroup, 1);  // no entry: nothing
}

TEST_F(GroupSysBusinessMgrTest, ConnectAndDisconnectEmptyTheMap) {
  ASSERT_EQ(Push(Packet::Bar(kThreeItems)), S_OK);
  ASSERT_EQ(mgr->Disconnect(), S_OK);
  ComPtr<IKwData> content;
  // Disconnecting empties the map, so a bar from before does not come back after a new Connect.
  EXPECT_EQ(mgr->GetGroupBar(kGroup, content.put()), E_FAIL);
  EXPECT_EQ(Push(Packet::Bar(kThreeItems)), S_OK) << "a disconnected adapter answers S_OK and does nothing";
  EXPECT_EQ(mgr->GetGroupBar(kGroup, content.put()), E_FAIL);
  ASSERT_EQ(mgr->Connect(), S_OK);
  ASSERT_EQ(Push(Packet::Bar(kThreeItems)), S_OK);
  // A second Connect without a Disconnect clears the bars as well, even though it does not
  // register the sink again. The push just before gives it something to clear.
  ASSERT_EQ(mgr->Connect(), S_OK);
  EXPECT_EQ(mgr->GetGroupBar(kGroup, content.put()), E_FAIL);
}

TEST_F(GroupSysBusinessMgrTest, TrayIcon) {
  ComPtr<IKwTrayMgrExt> tray = kw::GetComponentSinks(IKwTrayMgrExt::iid).at(0).query<IKwTrayMgrExt>();
  struct Row {
    DWORD value;
    BOOL show;
  };
  // The icon is shown from 6 upwards; 5 is still hidden. The largest value has to count as large:
  // read as a signed number it would be -1 and fall below the limit.
  for (const Row& row : {Row{0, FALSE}, Row{5, FALSE}, Row{6, TRUE}, Row{0xFFFFFFFF, TRUE}}) {
    // 2 is neither TRUE nor FALSE, so an answer that was never written cannot pass for one.
    BOOL show = 2;
    EXPECT_EQ(tray->IsShowMsgBoxIconByGroup(row.value, &show), S_OK);
    EXPECT_EQ(show, row.show) << row.value;
  }
  EXPECT_EQ(tray->IsShowMsgBoxIconByGroup(6, nullptr), E_INVALIDARG);
}

using fakes::RecordingReportExt;

TEST_F(GroupSysBusinessMgrTest, DisposeSystemMessage) {
  auto reports = kw::MakeObject<RecordingReportExt>();
  // The recorder joins the core as a report sink, so each report the manager sends leaves its id
  // in reports->ids.
  kw::GetHostCore()->RegisterSink(IKwDataReportExt::iid, GUID_NULL, nullptr, reports.get());
  ComPtr<IMsgListItemExt> list = kw::GetComponentSinks(IMsgListItemExt::iid).at(0).query<IMsgListItemExt>();
  struct Row {
    const char16_t* category;
    const char16_t* subType;
    const char16_t* key;
    DWORD count;
    bool service;
    BOOL dispose;
    size_t reports;
  };
  // A message is disposed of only if the category, subtype and key all match exactly, "System"
  // with a capital included as a mismatch, and the count is above 5. The third row has no message
  // box service: the report is still sent, but the answer is FALSE, so the report does not depend
  // on the service.
  const Row rows[] = {
      {u"system", u"4", u"10000", 5, true, FALSE, 0},  {u"system", u"4", u"10000", 6, true, TRUE, 1},
      {u"system", u"4", u"10000", 6, false, FALSE, 1}, {u"System", u"4", u"10000", 9, true, FALSE, 0},
      {u"system", u"5", u"10000", 9, true, FALSE, 0},  {u"system", u"4", u"10001", 9, true, FALSE, 0},
      {nullptr, nullptr, nullptr, 9, true, FALSE, 0},
  };
  for (const Row& row : rows) {
    reports->ids.clear();
    kw::JournalClear();
    // The mapping lasts beyond the row, so both branches set it again; the row after the one
    // without a service would otherwise inherit the failure.
    if (row.service)
      kw::MapService(IMsgBoxService::iid, kw::MakeMsgBoxService);
    else
      kw::MapService(IMsgBoxService::iid, [](REFIID, void** ppv) {
        *ppv = nullptr;
        return E_FAIL;
      });
    CKwBSTR category(row.category), subType(row.subType), key(row.key);
    BOOL dispose = 2;
    EXPECT_EQ(list->IsDisposeMsgByOther(category, subType, key, row.count, &dispose), S_OK);
    EXPECT_EQ(dispose, row.dispose);
    EXPECT_EQ(reports->ids.size(), row.reports);
    if (row.reports) {
      EXPECT_EQ(reports->ids.at(0), "0911CCE8-C68C-4D79-8328-8B3008FE4F5E");
    }
    // The service is called exactly when the answer is TRUE, and then once, with the argument 0.
    EXPECT_EQ(kw::JournalLines("msgboxservice.call"), row.dispose ? std::vector<std::string>{"0"} : std::vector<std::string>{});
  }
  EXPECT_EQ(list->IsDisposeMsgByOther(nullptr, nullptr, nullptr, 9, nullptr), E_INVALIDARG);
  // Searched after the loop, so either of the two reporting rows can have left the entry. The
  // recorded place is compared with fixed values, and the function name there differs from the
  // IsDisposeMsgByOther called above.
  const auto perf = kw::Perfs().Find(u"*.ExtPt-CallExten<OnReport(L\"0911CCE8-C68C-4D79-8328-8B3008FE4F5E\")>.Begin");
  ASSERT_TRUE(perf.has_value());
  EXPECT_EQ(Util::Convert::WSToUtf8(perf->file.View()), "App/Tessel/GroupSysBusiness/GroupSysBusinessMgr");
  EXPECT_EQ(perf->line, 298);
  EXPECT_EQ(Util::Convert::WSToUtf8(perf->function.View()), "CKwGroupSysBusinessMgr::IsDisposeMsgByApp");
}

}  // namespace
}  // namespace sysbiz
