// A server list and its time stamp survive a crash together: a process killed during a burst of
// replies leaves the last acknowledged list whole, with its own time stamp, or the next one.
#include <cstdlib>
#include <random>

#include "GToolbar/GToolbarInfoMgr.h"
#include "GToolbarTestSupport.h"
#include "support/KillBurst.h"

namespace gtb {
namespace {

using kw::ComPtr;

constexpr int kEntries = 20;

// Reply n: time stamp n and kEntries buttons 1..kEntries, each showing n in its display and
// privilege bytes.
ComPtr<IKwData> ListReply(int n) {
  ComPtr<IKwArray> items;
  Util::Data::CreateKwArray(items.put());
  for (int i = 1; i <= kEntries; ++i) {
    ComPtr<IKwData> item;
    Util::Data::CreateKwData(item.put());
    item->SetWord(u"wId", static_cast<WORD>(i));
    item->SetByte(u"cDisplay", static_cast<BYTE>(n & 0xFF));
    item->SetByte(u"cPrivil", static_cast<BYTE>(n >> 8));
    items->AppendData(item.get());
  }
  ComPtr<IKwData> reply;
  Util::Data::CreateKwData(reply.put());
  reply->SetByte(u"cSubCmd", 0x24);
  reply->SetByte(u"cResult", 0);
  reply->SetDWord(u"dwGroupUin", kGroup);
  reply->SetDWord(u"dwNewTimeStamp", static_cast<DWORD>(n));
  reply->SetArray(u"arrBtn", items.get());
  return reply;
}

// The reply a stored list came from; -1 when its entries are not all of one reply.
int ListVersion(IKwArray* list) {
  long count = 0;
  list->GetCount(&count);
  if (count != kEntries) return -1;
  int version = -1;
  for (long i = 0; i < count; ++i) {
    ComPtr<IKwData> entry;
    if (FAILED(list->GetData(i, entry.put())) || !entry) return -1;
    if (Text(entry.get(), u"id") != std::to_string(i + 1)) return -1;
    const std::string low = Text(entry.get(), u"visible"), high = Text(entry.get(), u"privilege");
    if (low.empty() || high.empty()) return -1;
    const int n = std::atoi(low.c_str()) + 256 * std::atoi(high.c_str());
    if (version >= 0 && n != version) return -1;
    version = n;
  }
  return version;
}

class ToolbarKillTest : public ToolbarTest {};

TEST_F(ToolbarKillTest, AKilledBurstOfRepliesLeavesTheLastAcknowledgedListWithItsTimeStamp) {
  killtest::MemoryFiles memory;
  std::mt19937 random(2157);
  killtest::Tally tally;
  for (int round = 0; round < 25; ++round) {
    SetUp();
    ASSERT_FALSE(kw::test::LimitStoreDatabasePages(kSelf, 0)) << "no store may be open across the fork";
    const int acked = killtest::KillDuringBurst(
        [&](const killtest::Ack& ack) {
          auto mgr = kw::MakeObject<CGToolbarInfoMgr>();
          mgr->UpdateToolbarInfo(kGroup);
          ComPtr<IKwData> request;
          Util::Data::CreateKwData(request.put());
          request->SetDWord(u"dwGroupUin", kGroup);
          for (int n = 1; n < 60000; ++n) {
            mgr->OnRecvReply(ListReply(n).get(), request.get());
            ack(n);
          }
        },
        random, 40000);
    ASSERT_GT(acked, 0);
    auto mgr = kw::MakeObject<CGToolbarInfoMgr>();
    ComPtr<IKwArray> list;
    const int listVersion = mgr->GetCustomGToolbarData(kGroup, list.put()) ? ListVersion(list.get()) : 0;
    const int stamp = static_cast<int>(mgr->GetToolbarCfgTimeStamp(kGroup));
    ++tally.rounds;
    tally.updates += acked;
    if (listVersion != stamp) ++tally.torn;
    else if (stamp < acked) ++tally.lost;
    mgr.reset();
  }
  killtest::PrintTally("tool bar list", tally);
  EXPECT_EQ(tally.torn, 0);
  EXPECT_EQ(tally.lost, 0);
}

}  // namespace
}  // namespace gtb
