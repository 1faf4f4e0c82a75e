// The common server configuration stand-in: items set by tests, the service appearing and
// vanishing, and a reset emptying it.
#include <gtest/gtest.h>

#include <string>

#include "kw/basalt/DiscussName.h"
#include "kw/basalt/World.h"
#include "kw/core/Core.h"
#include "kw/core/HostCore.h"
#include "kw/plinth/Journal.h"
#include "kw/plinth/Platform.h"
#include "kw/services/CommonServerConfig.h"

namespace {

using kw::ComPtr;

// The platform state outlives a single test, so it is reset on both sides of each one and no item
// or switched-off service carries over.
class CommonServerConfigTest : public ::testing::Test {
 protected:
  void SetUp() override { kw::ResetPlatform(); }
  void TearDown() override { kw::ResetPlatform(); }
  // Asks the core afresh on each call, so a test sees whether the service is there at that moment.
  // A missing core, a failed query and a query that succeeds with an empty answer all give null.
  static ComPtr<ICommonServerConfig> Service() {
    ComPtr<ICommonServerConfig> service;
    ComPtr<IKwCore> core;
    if (!Util::Core::GetPlatformCore(core.put())) return nullptr;
    ComPtr<IUnknown> answer;
    if (FAILED(core->QueryService(ICommonServerConfig::iid, answer.put_void())) || !answer) return nullptr;
    return answer.query<ICommonServerConfig>();
  }
  // Gives "none" when the item has no buffer, so a bare item can be told from one with empty
  // content. The text is built from pointer and length, which keeps zero bytes.
  static std::string Content(IKwData* item) {
    ComPtr<IKwBuffer> buffer;
    if (FAILED(item->GetBuf(u"CommonServerConfig_bufContent", buffer.put())) || !buffer) return "none";
    BYTE* data = nullptr;
    DWORD length = 0;
    buffer->GetLength(&length);
    buffer->GetData(&data);
    return std::string(reinterpret_cast<const char*>(data), length);
  }
};

TEST_F(CommonServerConfigTest, HandsOutTheItemsThatWereSet) {
  // The length 6 is needed: built from the bare literal, the string would end at the zero byte
  // after four characters.
  kw::SetCommonServerConfigItem(7, 0x12, std::string("<a/>\0x", 6));
  kw::SetCommonServerConfigItemWithoutBuffer(7, 0x13);
  auto service = Service();
  ASSERT_TRUE(service);

  ComPtr<IKwData> item;
  ASSERT_EQ(service->GetConfigItem(7, 0x12, item.put()), S_OK);
  EXPECT_EQ(Content(item.get()), std::string("<a/>\0x", 6)) << "every byte, by length";
  ComPtr<IKwData> bare;
  ASSERT_EQ(service->GetConfigItem(7, 0x13, bare.put()), S_OK);
  EXPECT_EQ(Content(bare.get()), "none");
  ComPtr<IKwData> missing;
  EXPECT_EQ(service->GetConfigItem(8, 0x12, missing.put()), E_FAIL);
  EXPECT_FALSE(missing);
  EXPECT_EQ(service->GetConfigItem(7, 0x12, nullptr), E_POINTER);
  // The journal writes ids in decimal, so 0x12 shows as 18 and 0x13 as 19. Four calls leave three
  // lines, as the one with a null out pointer adds none.
  EXPECT_EQ(kw::JournalLines("serverconfig.get"),
            (std::vector<std::string>{"7 18 found", "7 19 found", "8 18 none"}));

  kw::RemoveCommonServerConfigItem(7, 0x12);
  ComPtr<IKwData> removed;
  EXPECT_EQ(service->GetConfigItem(7, 0x12, removed.put()), E_FAIL);
}

TEST_F(CommonServerConfigTest, TheServiceCanVanishAndAResetBringsItBackEmpty) {
  kw::SetCommonServerConfigItem(7, 0x12, "<a/>");
  kw::SetCommonServerConfigAvailable(false);
  EXPECT_FALSE(Service());
  kw::SetCommonServerConfigAvailable(true);
  ASSERT_TRUE(Service());
  kw::ResetPlatform();
  // The service is fetched again after the reset, and the item set before it must be gone.
  auto service = Service();
  ASSERT_TRUE(service);
  ComPtr<IKwData> item;
  EXPECT_EQ(service->GetConfigItem(7, 0x12, item.put()), E_FAIL);
}

TEST_F(CommonServerConfigTest, DiscussionNamesComeFromTheWorld) {
  ASSERT_TRUE(kw::WorldBuilder().Account(10001, u"Me").Discussion(7001, u"Weekend", {10001}).Install());
  EXPECT_EQ(Util::Group::GetDiscussName(7001).View(), u"Weekend");
  EXPECT_TRUE(Util::Group::GetDiscussName(7002).IsEmpty());
  EXPECT_TRUE(Util::Group::GetDiscussName(0).IsEmpty());
}

}  // namespace
