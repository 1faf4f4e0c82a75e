// The group file center and the task downloader told to fail their next send: only that one fails,
// it takes nothing of the queue, no answer follows it, and the send after it goes out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kw/com/ComObject.h"
#include "kw/core/Core.h"
#include "kw/plinth/Journal.h"
#include "kw/plinth/KwString.h"
#include "kw/plinth/KwTimer.h"
#include "kw/plinth/Platform.h"
#include "kw/services/GroupFileCenter.h"
#include "kw/services/HttpP2PDownloader.h"

namespace {

using kw::ComPtr;

class FileSink : public kw::HostObject<IKwGroupGetFileSink> {
 public:
  HRESULT OnSucceed(DWORD cookie) override {
    calls.push_back("done " + std::to_string(cookie));
    return S_OK;
  }
  HRESULT OnFail(DWORD cookie, DWORD code, DWORD) override {
    calls.push_back("fail " + std::to_string(cookie) + " " + std::to_string(code));
    return S_OK;
  }
  std::vector<std::string> calls;
};

class SendFailuresTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kw::ResetPlatform();
    ASSERT_TRUE(Util::Core::GetPlatformCore(core.put()));
  }
  void TearDown() override { kw::ResetPlatform(); }
  ComPtr<IKwCore> core;
};

TEST_F(SendFailuresTest, TheFileCenterRefusesOnlyTheNextFetch) {
  ComPtr<IGroupFileCenter> center;
  ASSERT_EQ(S_OK, core->QueryService(IGroupFileCenter::iid, center.put_void()));
  auto sink = kw::MakeObject<FileSink>();
  kw::ScriptGroupFileFetches({600});
  kw::RefuseNextGroupFileFetch(E_ABORT);
  const BYTE block[16] = {};
  DWORD cookie = 77;
  EXPECT_EQ(E_ABORT, center->FetchGroupFile(0, 0, 1, 5001, CKwBSTR(u"UserDataImage:a.gif"), 1, 2, 3, block,
                                            sink.get(), &cookie));
  EXPECT_EQ(77u, cookie);
  EXPECT_EQ(std::vector<std::string>{"0x80004004 group 5001 \"UserDataImage:a.gif\""},
            kw::JournalLines("filecenter.refused"));
  // The next one goes out and takes the scripted answer the refused one left.
  EXPECT_EQ(S_OK, center->FetchGroupFile(0, 0, 1, 5001, CKwBSTR(u"UserDataImage:a.gif"), 1, 2, 3, block,
                                         sink.get(), &cookie));
  EXPECT_EQ(1u, cookie);
  kw::Scheduler::RunUntilQuiet();
  EXPECT_EQ(std::vector<std::string>{"fail 1 600"}, sink->calls);
}

TEST_F(SendFailuresTest, TheDownloaderFailsOnlyTheNextStart) {
  ComPtr<IHttpP2PDownloader> downloader;
  ASSERT_EQ(S_OK, core->CreateObject(IHttpP2PDownloader::iid, IHttpP2PDownloader::iid, downloader.put_void()));
  DWORD first = 0, second = 0;
  ASSERT_EQ(S_OK, downloader->CreateTask(CKwBSTR(u"https://a.invalid/1"), 0, CKwBSTR(u"GlobalSysTemp:1"), &first));
  ASSERT_EQ(S_OK, downloader->CreateTask(CKwBSTR(u"https://a.invalid/2"), 0, CKwBSTR(u"GlobalSysTemp:2"), &second));
  kw::FailNextP2PStart(E_ABORT);
  EXPECT_EQ(E_ABORT, downloader->StartTask(first));
  EXPECT_EQ(S_OK, downloader->StartTask(second));
  EXPECT_EQ(std::vector<std::string>{std::to_string(first) + " 0x80004004"}, kw::JournalLines("p2p.startfail"));
  // The failed task never started, so it cannot end.
  EXPECT_FALSE(kw::CompleteP2PTask(first, 0, "x"));
  EXPECT_TRUE(kw::CompleteP2PTask(second, 0, "x"));
}

}  // namespace
