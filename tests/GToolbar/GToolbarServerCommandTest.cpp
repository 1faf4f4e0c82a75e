/*
 * Follows a group's tool bar list from the request sent to the server, through the decoded reply,
 * to what the info manager stores. Tests call the manager, read the sent bytes from the journal
 * and hand raw reply bytes back to a numbered request, so codec and manager are exercised
 * together. A group has to be asked for before its reply counts, which is why most tests begin
 * with UpdateToolbarInfo. The last test feeds the codec alone.
 */
#include "GToolbar/GToolbarInfoCodec.h"
#include "GToolbar/GToolbarInfoMgr.h"
#include "GToolbarTestSupport.h"
#include "kw/basalt/Contact.h"
#include "kw/plinth/KwDataBuild.h"
#include "kw/services/CSProcessor.h"

namespace gtb {
namespace {

using kw::ComPtr;

// Reply bytes: sub-command 0x24, result, group uin, then what the result brings.
std::string Reply(BYTE result, DWORD uin, const std::string& rest = {}) {
  // The uin goes out with its highest byte first: 1001 becomes 00 00 03 E9.
  std::string bytes{'\x24', static_cast<char>(result)};
  for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<char>(uin >> shift));
  return bytes + rest;
}
std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  // The cast lets callers write values above 127, such as 0xE9, which a braced list of char would
  // reject as narrowing.
  for (int v : values) bytes.push_back(static_cast<char>(v));
  return bytes;
}

class ServerCommandTest : public ToolbarTest {
 protected:
  void SetUp() override {
    ToolbarTest::SetUp();
    SetDocument(kDocument);
    mgr = kw::MakeObject<CGToolbarInfoMgr>();
  }
  void TearDown() override {
    mgr.reset();
    ToolbarTest::TearDown();
  }
  std::vector<std::string> Sent() { return kw::JournalLines("cs.send"); }
  // Tells "none", where no list is stored, from "[]", where a stored list is empty; the two take
  // different paths later.
  std::string List(DWORD uin) {
    ComPtr<IKwArray> list;
    if (!mgr->GetCustomGToolbarData(uin, list.put())) return "none";
    return kw::DumpKwArray(list.get());
  }

  ComPtr<CGToolbarInfoMgr> mgr;
};

TEST_F(ServerCommandTest, TheRequestBodyIsSubCommandGroupAndTimeStamp) {
  ASSERT_EQ(S_OK, mgr->UpdateToolbarInfo(kGroup));
  mgr->SetToolbarCfgTimeStamp(kCampus, 0x01020304);
  ASSERT_EQ(S_OK, mgr->UpdateToolbarInfo(kCampus));
  // The first body splits into 24, 000003E9 for uin 1001 and 00000000 for a group without a time
  // stamp. The second carries uin 1002 and the stamp set just before.
  EXPECT_EQ((std::vector<std::string>{"1 cmd 2 24000003E900000000", "2 cmd 2 24000003EA01020304"}), Sent());
  EXPECT_TRUE(Logged("UpdateToolbarInfo Send Succeed![5001]\n"));
}

TEST_F(ServerCommandTest, AGroupIsAskedOncePerOnlinePeriod) {
  EXPECT_EQ(E_INVALIDARG, mgr->UpdateToolbarInfo(0));
  ASSERT_EQ(S_OK, mgr->UpdateToolbarInfo(kGroup));
  // The repeated call reports success although nothing is sent, so callers cannot tell from the
  // result whether a request went out.
  EXPECT_EQ(S_OK, mgr->UpdateToolbarInfo(kGroup));
  EXPECT_EQ(1u, Sent().size());
  // Another contact's status, or the own account staying online, keeps the set.
  mgr->OnContactIMStatusEvt(1, 10002, nullptr);
  kw::SetOwnStatus(kw::kStatusOnline);
  EXPECT_EQ(S_OK, mgr->UpdateToolbarInfo(kGroup));
  EXPECT_EQ(1u, Sent().size());
  // Offline empties it: the next online period asks again.
  kw::SetOwnStatus(kw::kStatusOffline);
  kw::SetOwnStatus(kw::kStatusOnline);
  EXPECT_EQ(S_OK, mgr->UpdateToolbarInfo(kGroup));
  EXPECT_EQ(2u, Sent().size());
}

// Only a status change (type 1) of the own account that leaves it offline empties the set.
TEST_F(ServerCommandTest, OnlyTheOwnAccountGoingOfflineForgetsTheAskedGroups) {
  // Counts sent and refused requests alike, because both log lines start the same way. That keeps
  // the count usable while the account is offline.
  auto asks = [] {
    int n = 0;
    for (const auto& line : ToolbarLog()) n += line.find("UpdateToolbarInfo Send") != std::string::npos;
    return n;
  };
  // The account is offline from the start, so the status is the same for each event below and the
  // type alone decides.
  kw::SetOwnStatus(kw::kStatusOffline);
  mgr->UpdateToolbarInfo(kGroup);
  ASSERT_EQ(1, asks());
  for (DWORD type : {0u, 2u, 3u}) {
    SCOPED_TRACE(type);
    EXPECT_EQ(S_OK, mgr->OnContactIMStatusEvt(type, kSelf, nullptr));
    mgr->UpdateToolbarInfo(kGroup);
    EXPECT_EQ(1, asks());
  }
  EXPECT_EQ(S_OK, mgr->OnContactIMStatusEvt(1, kSelf, nullptr));
  mgr->UpdateToolbarInfo(kGroup);
  EXPECT_EQ(2, asks());
}

TEST_F(ServerCommandTest, AFailedSendStillMarksTheGroup) {
  kw::SetCsProcessorAvailable(false);
  EXPECT_EQ(E_FAIL, mgr->UpdateToolbarInfo(kGroup));
  EXPECT_TRUE(Logged("[EXCEPTION] UpdateToolbarInfo Send fail![5001]\n"));
  kw::SetCsProcessorAvailable(true);
  // The group was marked before the send failed, so this call succeeds without sending, even
  // though the processor is back.
  EXPECT_EQ(S_OK, mgr->UpdateToolbarInfo(kGroup));
  EXPECT_TRUE(Sent().empty());
  kw::SetCsSendResult(E_FAIL);
  // Needs another group, since kGroup is already marked and would return S_OK without reaching the
  // refused send.
  EXPECT_EQ(E_FAIL, mgr->UpdateToolbarInfo(kCampus));
}

TEST_F(ServerCommandTest, RefreshDropsTheListAndAsksWithTheKeptTimeStamp) {
  ASSERT_EQ(S_OK, mgr->UpdateToolbarInfo(kGroup));
  // After the header come time stamp 77, a count of 1, and the item: id 7 in two bytes, display 1,
  // privilege 0.
  ASSERT_TRUE(kw::DeliverCsReply(0, Reply(0, kGroup, Bytes({0, 0, 0, 77, 0, 1, 0, 7, 1, 0}))));
  EXPECT_EQ("[{id:\"7\", visible:\"1\", privilege:\"0\"}]", List(kGroup));
  // Asks again although the group is already marked for this online period. The list goes but the
  // stamp stays, so the request ends in 4D, which is 77.
  ASSERT_EQ(S_OK, mgr->RefreshToolbarInfo(kGroup));
  EXPECT_EQ("none", List(kGroup));
  EXPECT_EQ("2 cmd 2 24000003E90000004D", Sent().back());
  ComPtr<IKwArray> list;
  // With the group's own list gone, the default list of the document answers.
  mgr->GetGToolbarData(kGroup, FALSE, list.put());
  EXPECT_EQ("[{id:\"3\", visible:\"1\"}, {id:\"5\", visible:\"1\"}, {id:\"7\", visible:\"0\"}]",
            kw::DumpKwArray(list.get()));
}

TEST_F(ServerCommandTest, RepliesByResult) {
  struct Row {
    const char* name;
    std::string reply;
    std::string list;  // the stored list afterwards
    DWORD ts;          // the stored time stamp afterwards
    const char* logged;
  };
  const std::string before = "[{id:\"3\", visible:\"1\", privilege:\"2\"}]";
  // Result 0 replaces list and stamp together, but an empty list changes neither: the stamp stays
  // 5 although 77 was sent. Result 5 clears both. Results 2 and 3 bring a text behind a two-byte
  // length, which is only logged. The reply with sub-command 0x25 is logged as result 1, although
  // its second byte is 0.
  const Row rows[] = {
      {"new list", Reply(0, kGroup, Bytes({0, 0, 0, 77, 0, 2, 0, 7, 1, 0, 0, 3, 0, 1})),
       "[{id:\"7\", visible:\"1\", privilege:\"0\"}, {id:\"3\", visible:\"0\", privilege:\"1\"}]", 77,
       "Btn[7] Display[1] Privil[0]\n"},
      {"empty list", Reply(0, kGroup, Bytes({0, 0, 0, 77, 0, 0})), before, 5,
       "Group[5001] has new update GToolbar Cfg. NewTimeStamp[77]\n"},
      {"error text 2", Reply(2, kGroup, Bytes({0, 3, 'b', 'a', 'd'})), before, 5, "[EXCEPTION] bad"},
      {"error text 3", Reply(3, kGroup, std::string("\x00\x02\xC3\xA9", 4)), before, 5, "[EXCEPTION] \xC3\xA9"},
      {"drop", Reply(5, kGroup), "none", 0, "Recv Reply! result[5]\n"},
      {"other result", Reply(1, kGroup), before, 5, "Recv Reply! result[1]\n"},
      {"other sub-command", Bytes({0x25, 0, 0, 0, 3, 0xE9}), before, 5, "Recv Reply! result[1]\n"},
      {"group not asked for", Reply(5, kCampus), before, 5, "[EXCEPTION] Group[5002] was not asked for, reply ignored\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row gets a fresh platform and manager, so request 0 is its own request and a log line
    // from an earlier row cannot satisfy its check.
    kw::ResetPlatform();
    SetUp();
    mgr->SetCustomGToolbarData(kGroup, kw::ParseKwArray(before).value.get());
    mgr->SetToolbarCfgTimeStamp(kGroup, 5);
    // Without this request the rows would be turned away as not asked for, and their results would
    // never be looked at.
    ASSERT_EQ(S_OK, mgr->UpdateToolbarInfo(kGroup));
    ASSERT_TRUE(kw::DeliverCsReply(0, row.reply));
    EXPECT_EQ(row.list, List(kGroup));
    EXPECT_EQ(row.ts, mgr->GetToolbarCfgTimeStamp(kGroup));
    EXPECT_TRUE(Logged(row.logged));
  }
}

// A reply changes only the group of its own request: not another group that was asked for (even one
// whose send was refused), and not its own group through a request made for another.
TEST_F(ServerCommandTest, AReplyChangesOnlyTheGroupOfItsOwnRequest) {
  const std::string before = "[{id:\"3\", visible:\"1\", privilege:\"2\"}]";
  struct Row {
    const char* name;
    BYTE result;
  } rows[] = {{"new list", 0}, {"drop", 5}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    kw::ResetPlatform();
    SetUp();
    mgr->SetCustomGToolbarData(kCampus, kw::ParseKwArray(before).value.get());
    mgr->SetToolbarCfgTimeStamp(kCampus, 5);
    // The refused send marks kCampus as asked for but leaves no request that could be answered, so
    // the reply below has to arrive on the one made for kGroup.
    kw::SetCsSendResult(E_FAIL);
    ASSERT_EQ(E_FAIL, mgr->UpdateToolbarInfo(kCampus));
    kw::SetCsSendResult(S_OK);
    ASSERT_EQ(S_OK, mgr->UpdateToolbarInfo(kGroup));
    ASSERT_TRUE(kw::DeliverCsReply(0, Reply(row.result, kCampus, Bytes({0, 0, 0, 77, 0, 1, 0, 7, 1, 0}))));
    EXPECT_EQ(before, List(kCampus));
    EXPECT_EQ(5u, mgr->GetToolbarCfgTimeStamp(kCampus));
    // The group that did make the request gains nothing from a reply that names another.
    EXPECT_EQ("none", List(kGroup));
    EXPECT_TRUE(Logged("[EXCEPTION] Group[5002] was not asked for, reply ignored\n"));
  }
}

TEST_F(ServerCommandTest, UnreadableItemsStoreAnEmptyListThatFallsBackToTheDefault) {
  ASSERT_EQ(S_OK, mgr->UpdateToolbarInfo(kGroup));
  // Three items announced, one whole item short: the packet is broken and never reaches the sink.
  ASSERT_TRUE(kw::DeliverCsReply(0, Reply(0, kGroup, Bytes({0, 0, 0, 77, 0, 3, 0, 7, 1, 0}))));
  EXPECT_EQ("none", List(kGroup));
  EXPECT_EQ((std::vector<std::string>{"1 undecodable"}), kw::JournalLines("cs.reply"));
  // The same request times out later; nothing else happens and nothing is asked again.
  ASSERT_TRUE(kw::DeliverCsTimeOut(0));
  EXPECT_TRUE(Logged("[EXCEPTION] UpdateGToolbar Info Time Out!\n"));
  EXPECT_EQ(S_OK, mgr->UpdateToolbarInfo(kGroup));
  EXPECT_EQ(1u, Sent().size());
  // A reply record whose items lack their fields stores an empty list with the new time stamp.
  ComPtr<IKwData> reply, item;
  ComPtr<IKwArray> items;
  ASSERT_TRUE(Util::Data::CreateKwData(reply.put()) && Util::Data::CreateKwData(item.put()) &&
              Util::Data::CreateKwArray(items.put()));
  reply->SetByte(u"cResult", 0);
  reply->SetDWord(u"dwGroupUin", kGroup);
  reply->SetDWord(u"dwNewTimeStamp", 9);
  // Display and privilege are left out, so the item cannot be read and is dropped, while the reply
  // around it is still accepted.
  item->SetWord(u"wId", 7);
  items->AppendData(item.get());
  reply->SetArray(u"arrBtn", items.get());
  // The request record must name the same group as the reply, since the sink compares the two
  // before it stores anything.
  EXPECT_EQ(S_OK, mgr->OnRecvReply(reply.get(), kw::MakeRecord({{u"dwGroupUin", kGroup}}).get()));
  EXPECT_EQ("[]", List(kGroup));
  ComPtr<IKwArray> list;
  mgr->GetGToolbarData(kGroup, FALSE, list.put());
  // Logged on reading, not on storing: the empty list stays in place, and the default is used when
  // the data is asked for.
  EXPECT_TRUE(Logged("[EXCEPTION] CustomGToolbarData has no button(s)!"));
  EXPECT_EQ(E_INVALIDARG, mgr->OnRecvReply(nullptr, nullptr));
}

TEST_F(ServerCommandTest, TheCodecDecodesEveryReplyShape) {
  ComPtr<ICmdCodec> codec;
  ASSERT_EQ(S_OK, CreateGToolbarInfoCodec(codec.put()));
  struct Row {
    std::string bytes;
    const char* record;  // nullptr: refused
  };
  // An unknown sub-command keeps just its first byte, and result 4 ends after the uin. Refused are
  // a 0x24 reply that stops before the uin and a text that announces 5 bytes but brings 1. Error
  // text stays raw bytes, so 'x' shows as 78.
  const Row rows[] = {
      {Reply(0, 7, Bytes({0, 0, 0, 1, 0, 1, 0, 9, 1, 2})),
       "{cSubCmd:36, cResult:0, dwGroupUin:7, dwNewTimeStamp:1, arrBtn:[{wId:9, cDisplay:1, cPrivil:2}]}"},
      {Reply(2, 7, Bytes({0, 1, 'x'})), "{cSubCmd:36, cResult:2, dwGroupUin:7, bufError:<78>}"},
      {Reply(4, 7), "{cSubCmd:36, cResult:4, dwGroupUin:7}"},
      {Bytes({0x10}), "{cSubCmd:16}"},
      {Bytes({0x24, 0}), nullptr},
      {Reply(2, 7, Bytes({0, 5, 'x'})), nullptr},
  };
  for (const Row& row : rows) {
    ComPtr<IKwBuffer> packet;
    Util::Data::CreateKwBuffer(packet.put());
    // Takes the string's own size, because the packets contain zero bytes that would end a C
    // string early.
    packet->SetData(reinterpret_cast<const BYTE*>(row.bytes.data()), static_cast<DWORD>(row.bytes.size()));
    ComPtr<IKwData> record;
    const HRESULT hr = codec->DecodeBuffer(packet.get(), record.put(), nullptr);
    if (!row.record) {
      EXPECT_EQ(E_FAIL, hr) << kw::CsHex(row.bytes);
      continue;
    }
    ASSERT_EQ(S_OK, hr) << kw::CsHex(row.bytes);
    EXPECT_EQ(row.record, kw::DumpKwData(record.get()));
  }
}

}  // namespace
}  // namespace gtb
