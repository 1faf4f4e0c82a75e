// The group tip card's test world: two groups, a recording dynamic-information manager that
// answers scripted latest times and feeds, the content controls mapped, and the host's card
// service.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Frame/DllExports.h"
#include "Include/IGroupDyncInfoMgr.h"
#include "Include/IGroupTipInternalCtrl.h"
#include "kw/basalt/World.h"
#include "kw/core/HostCore.h"
#include "kw/plinth/Clock.h"
#include "kw/plinth/FS.h"
#include "kw/plinth/Journal.h"
#include "kw/plinth/KwTimer.h"
#include "kw/plinth/Log.h"
#include "kw/plinth/Platform.h"
#include "kw/plinth/StringBundle.h"
#include "kw/plinth/TextConvert.h"
#include "kw/vu/VuHost.h"
#include "support/ServiceFakes.h"

namespace tipcard {

constexpr DWORD kSelf = 10000;
constexpr DWORD kGroupA = 20001;  // code 880001, "Trips"
constexpr DWORD kGroupB = 20002;  // code 880002, "Books"
constexpr DWORD kUnknownGroup = 29999;

struct FeedsUpdate {
  DWORD group;
  DWORD from;
  bool sink;
  DWORD tick;  // the clock when it was asked
  bool operator==(const FeedsUpdate&) const = default;
};

// Answers from two maps keyed by group and category, which a test fills by hand. An update request
// is only recorded and never changes either map, so feeds appear when the test puts them there,
// not because the card asked.
class FakeDyncInfoMgr : public kw::HostObject<IGroupDyncInfoMgr> {
 public:
  HRESULT IsGroupUpdateDyncInfo(DWORD, BOOL*) override { return E_NOTIMPL; }
  HRESULT SetGroupDyncInfoRead(DWORD) override { return E_NOTIMPL; }
  HRESULT GetDyncInfoContent(DWORD, BSTR*) override { return E_NOTIMPL; }
  HRESULT UpdateGroupFeeds(DWORD group, DWORD from, IGroupFeedsUpdateSink* sink) override {
    // The sink is noted as present or absent and never called back, so no completion reaches the
    // card through this fake.
    updates.push_back({group, from, sink != nullptr, kw::ClockTickCount()});
    return S_OK;
  }
  HRESULT GetGroupFeeds(DWORD group, DWORD category, IKwArray** out, DWORD) override {
    auto it = feeds.find({group, category});
    // A pair without scripted feeds is a failure and leaves the caller's pointer as it was.
    // Otherwise the temporary pointer takes a reference of its own and Detach hands that one to
    // the caller, while the map keeps its array for the next call.
    if (it == feeds.end()) return E_FAIL;
    *out = kw::ComPtr<IKwArray>(it->second).Detach();
    return S_OK;
  }
  HRESULT GetLatestFeedTime(DWORD group, DWORD category, DWORD* time) override {
    // Unlike the feeds, a missing time is no failure: the caller gets S_OK and time 0.
    auto it = latest.find({group, category});
    *time = it == latest.end() ? 0 : it->second;
    return S_OK;
  }
  HRESULT GetLatestTextFeed(DWORD, IKwData**) override { return E_NOTIMPL; }
  HRESULT ClearLatestTextFeed(DWORD) override { return E_NOTIMPL; }

  std::map<std::pair<DWORD, DWORD>, DWORD> latest;
  std::map<std::pair<DWORD, DWORD>, kw::ComPtr<IKwArray>> feeds;
  std::vector<FeedsUpdate> updates;
};

class TipCardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tessel-tipcard-XXXXXX";
    // mkdtemp writes the final name over the X characters, so the pattern has to be a writable
    // array, and root can be taken from it only after this call.
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root = pattern;
    kw::ResetPlatform();
    kw::SetFileRoot(root);
    ASSERT_TRUE(kw::WorldBuilder()
                    .Account(kSelf, u"Me")
                    .Keys(u"SIGN32SIGN32SIGN32SIGN32SIGN32AB", u"CLIENTKEY")
                    .Group(kGroupA, 880001, u"Trips")
                    .Member(kSelf, kw::GroupRole::Owner, u"Me")
                    .Member(10001, kw::GroupRole::Member, u"Alice")
                    .Group(kGroupB, 880002, u"Books")
                    .Member(kSelf, kw::GroupRole::Owner, u"Me")
                    .Install());
    kw::SetClassProvider([](REFCLSID clsid, REFIID riid, void** ppv) { return DllGetClassObject(clsid, riid, ppv); });
    kw::MapObject(IGroupTipInternalCtrl::iid, CLSID_GroupTipInternalCtrl);
    kw::MapObject(IGroupDyncTipCtrl::iid, CLSID_GroupDyncTipCtrl);
    kw::MapObject(IGroupAlbumTipCtrl::iid, CLSID_GroupAlbumTipCtrl);
    kw::MapObject(IGroupShareTipCtrl::iid, CLSID_GroupShareTipCtrl);
    kw::MapObject(IGroupActivityTipCtrl::iid, CLSID_GroupActivityTipCtrl);
    // Kept so that a test can script latest and feeds and read updates on the same object the card
    // finds as its service.
    dync = fakes::InstallService<FakeDyncInfoMgr, IGroupDyncInfoMgr>();
  }
  void TearDown() override {
    // The fixture gives up its reference before the platform is reset, so the manager does not
    // outlive the test's world through this member.
    dync = nullptr;
    kw::ResetPlatform();
    // With an error code the removal reports failure instead of throwing, so a directory that
    // cannot be removed does not fail the test.
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }

  // The log lines one function wrote, as "LEVEL TAG TEXT".
  static std::vector<std::string> LogTexts(const char16_t* function) {
    std::vector<std::string> out;
    for (const auto& e : kw::Logs().Entries())
      if (e.function == function)
        out.push_back(std::to_string(e.level) + " " + Util::Convert::WSToUtf8(e.tag.GetString()) + " " +
                      Util::Convert::WSToUtf8(e.text.GetString()));
    return out;
  }

  std::string root;
  kw::ComPtr<FakeDyncInfoMgr> dync;
};

}  // namespace tipcard
