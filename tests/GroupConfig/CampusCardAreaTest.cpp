// The settings window's campus card area: for a campus group the card page is the member's own
// campus card page, shown in a web element in place of the card fields, from a private copy that
// goes with the window; its links leave for the client's browser.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Frame/DllExports.h"
#include "Frame/PlatformCore.h"
#include "GroupConfig/GroupConfigFrame.h"
#include "GroupConfig/GroupConfigFrameMgr.h"
#include "Include/ICampusGroupUserInfoMgr.h"
#include "kw/basalt/World.h"
#include "kw/com/ComObject.h"
#include "kw/core/HostCore.h"
#include "kw/plinth/CoGuid.h"
#include "kw/plinth/FS.h"
#include "kw/plinth/Journal.h"
#include "kw/plinth/KwDataBuild.h"
#include "kw/plinth/KwTimer.h"
#include "kw/plinth/Log.h"
#include "kw/plinth/Platform.h"
#include "kw/plinth/TextConvert.h"
#include "kw/rbutil/SignAndUrl.h"
#include "kw/vu/VuHost.h"
#include "kw/vu/VuWindows.h"
#include "support/LinkClicks.h"
#include "support/ServiceFakes.h"

namespace {

using kw::ComPtr;

constexpr DWORD kSelf = 10001;
constexpr DWORD kCampus = 5001;
constexpr DWORD kPlainGroup = 5002;
const char16_t kCachePage[] = u"UserSysMisc:CampusInfo\\IE\\CardInfo5001_10001.html";
const char16_t kFirstCopy[] = u"UserSysMisc:CampusInfo\\IE\\{00000001-0000-4000-8000-000000000000}.html";
const char16_t kSecondCopy[] = u"UserSysMisc:CampusInfo\\IE\\{00000002-0000-4000-8000-000000000001}.html";

// The campus member service as the window sees it: the card page's cache path while the file is
// there, and the asks.
class FakeCampusUserInfoMgr : public kw::HostObject<ICampusGroupUserInfoMgr> {
 public:
  HRESULT GetUserInfo(DWORD, DWORD, IKwData** info, BOOL) override {
    if (info) *info = nullptr;
    return S_OK;
  }
  HRESULT GetUserHead(DWORD, DWORD, BSTR* path, BOOL) override {
    if (path) *path = nullptr;
    return S_OK;
  }
  HRESULT GetUserAlbumPhoto(DWORD, DWORD, DWORD, BSTR* path, BOOL) override {
    if (path) *path = nullptr;
    return S_OK;
  }
  HRESULT GetCardInfoIE(DWORD group, DWORD uin, BSTR* path, BOOL force) override {
    asks.push_back(std::to_string(group) + "/" + std::to_string(uin) + (force ? " forced" : ""));
    if (!path) return E_POINTER;
    *path = FS::IsFileExist(kCachePage) ? kw::AllocBstr(kCachePage) : nullptr;
    return S_OK;
  }
  std::vector<std::string> asks;
};

class CampusCardAreaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kw::ResetPlatform();
    kw::WorldBuilder w;
    w.Account(kSelf, u"Me").Keys(u"SIGN32", u"CK");
    w.Group(kCampus, 100001, u"Campus").Campus().Member(kSelf, kw::GroupRole::Member, u"Me", u"Me card");
    w.Group(kPlainGroup, 100002, u"Plain").Member(kSelf, kw::GroupRole::Member, u"Me");
    ASSERT_TRUE(w.Install());
    kw::SetGuidSequence(1);
    kw::SetClassProvider([](REFCLSID clsid, REFIID riid, void** ppv) { return DllGetClassObject(clsid, riid, ppv); });
    campus = fakes::InstallService<FakeCampusUserInfoMgr, ICampusGroupUserInfoMgr>();
  }
  void TearDown() override {
    for (auto& frame : kw::vu::OpenFrames()) frame->Destroy();
    kw::ResetPlatform();
  }

  static void WritePage(const char* body) { ASSERT_TRUE(kw::WriteFileBytes(kCachePage, body)); }

  ComPtr<CGroupConfigFrame> Open(DWORD group, int page) {
    auto wnd = kw::MakeObject<CGroupConfigFrame>();
    auto request = kw::MakeRecord({{u"dwGroupSvrID", group}, {u"nPage", page}, {u"nMode", 1}});
    EXPECT_EQ(wnd->Create(request.get(), nullptr), S_OK);
    wnd->ShowPage(request.get());
    return wnd;
  }
  static ComPtr<IVuElement> Named(CGroupConfigFrame* wnd, const char16_t* name) {
    ComPtr<IVuElement> found;
    if (wnd->Frame()) wnd->Frame()->FindChild(CKwBSTR(name), found.put());
    return found;
  }
  static std::string Prop(CGroupConfigFrame* wnd, const char16_t* name, const std::string& key) {
    auto e = Named(wnd, name);
    return e ? kw::vu::GetProperty(e.get(), key).value_or("-") : "<no element>";
  }
  static std::string Shown(CGroupConfigFrame* wnd) {
    kw::Scheduler::RunUntilQuiet();
    return Prop(wnd, u"CampusInfoCardIE", "url");
  }
  static std::string Plain(const char16_t* keyed) {
    return Util::Convert::WSToUtf8(FS::ConvertToPureFile(keyed).View());
  }
  static HRESULT Announce(DWORD group, DWORD uin) {
    ComPtr<IKwCore> core;
    Util::Core::GetPlatformCore(core.put());
    HRESULT last = E_UNEXPECTED;
    for (const auto& sink : kw::CollectExtensionsOf<ICampusGroupUserInfoEvt>(core.get(), ICampusGroupUserInfoEvt::iid))
      last = sink->OnCampusGroupUserCardInfoIEUpdate(group, uin, nullptr);
    return last;
  }

  ComPtr<FakeCampusUserInfoMgr> campus;
};

TEST_F(CampusCardAreaTest, TheCampusCardPageTakesTheCardFieldsPlace) {
  WritePage("<html>card</html>");
  auto wnd = Open(kCampus, 3);
  EXPECT_EQ(Prop(wnd.get(), u"frm_CampusCard", "hidden"), "0");
  EXPECT_EQ(Prop(wnd.get(), u"frm_Card", "hidden"), "1");
  EXPECT_EQ(Prop(wnd.get(), u"btnCard", "state"), "2");
  EXPECT_EQ(campus->asks, (std::vector<std::string>{"5001/10001"}));
  // Shown from a private copy under a fresh name in the same folder; the cache file is taken over.
  EXPECT_EQ(Shown(wnd.get()), "\"" + Plain(kFirstCopy) + "\"");
  EXPECT_FALSE(FS::IsFileExist(kCachePage));
  std::string body;
  ASSERT_TRUE(kw::ReadFileBytes(kFirstCopy, &body));
  EXPECT_EQ(body, "<html>card</html>");
  EXPECT_EQ(Util::Convert::WSToUtf8(wnd->CampusCardFile().View()), "OSRoot:" + Plain(kFirstCopy));
  EXPECT_TRUE(kw::Logs().Find(2, u"campusgroup",
                              (u"m_strCampusCardUrl=" + std::u16string(FS::ConvertToPureFile(kFirstCopy).View())).c_str()));
  // A page from the server: our host sink, no local-file trust.
  auto web = Named(wnd.get(), u"CampusInfoCardIE");
  EXPECT_EQ(kw::vu::GetProperty(web.get(), "restricted"), "1");
  EXPECT_TRUE(kw::vu::GetHostSink(web.get()));

  // Another page hides the area; page 3 brings it back.
  struct Row {
    int page;
    const char* area;
    const char* card;
  } rows[] = {{1, "1", "1"}, {2, "1", "1"}, {4, "1", "1"}, {3, "0", "1"}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.page);
    wnd->ShowPage(kw::MakeRecord({{u"dwGroupSvrID", kCampus}, {u"nPage", r.page}, {u"nMode", 1}}).get());
    EXPECT_EQ(Prop(wnd.get(), u"frm_CampusCard", "hidden"), r.area);
    EXPECT_EQ(Prop(wnd.get(), u"frm_Card", "hidden"), r.card);
  }

  // The private copy goes with the window.
  wnd->Frame()->Destroy();
  wnd = nullptr;
  EXPECT_FALSE(FS::IsFileExist(kFirstCopy));
}

TEST_F(CampusCardAreaTest, AnOtherGroupKeepsItsCardFields) {
  WritePage("<html>card</html>");
  auto wnd = Open(kPlainGroup, 3);
  EXPECT_EQ(Prop(wnd.get(), u"frm_CampusCard", "hidden"), "<no element>");
  EXPECT_EQ(Prop(wnd.get(), u"frm_Card", "hidden"), "0");
  EXPECT_TRUE(campus->asks.empty());
  EXPECT_TRUE(FS::IsFileExist(kCachePage));
}

// A new own card page replaces the shown one; the copy it replaces goes. Another member's or another
// group's page is not the window's.
TEST_F(CampusCardAreaTest, AnAnnouncedOwnPageReplacesTheShownOne) {
  auto wnd = Open(kCampus, 3);
  EXPECT_TRUE(wnd->CampusCardFile().IsEmpty());
  EXPECT_EQ(Shown(wnd.get()), "-");
  EXPECT_TRUE(kw::Logs().Find(2, u"campusgroup", u"m_strCampusCardUrl="));

  WritePage("<html>v1</html>");
  EXPECT_EQ(Announce(kCampus, kSelf + 1), E_FAIL);
  EXPECT_EQ(Announce(kPlainGroup, kSelf), E_FAIL);
  EXPECT_EQ(campus->asks.size(), 1u);
  EXPECT_EQ(Announce(kCampus, kSelf), S_OK);
  EXPECT_EQ(Shown(wnd.get()), "\"" + Plain(kFirstCopy) + "\"");

  WritePage("<html>v2</html>");
  EXPECT_EQ(Announce(kCampus, kSelf), S_OK);
  EXPECT_EQ(Shown(wnd.get()), "\"" + Plain(kSecondCopy) + "\"");
  EXPECT_FALSE(FS::IsFileExist(kFirstCopy));
  EXPECT_TRUE(FS::IsFileExist(kSecondCopy));
  EXPECT_EQ(campus->asks.size(), 3u);
}

// The area's links: the card page stays, web addresses leave for the client's browser (signed
// only for our own https hosts), anything else stays in the area.
TEST_F(CampusCardAreaTest, LinksOfTheAreaLeaveForTheClientsBrowser) {
  WritePage("<html>card</html>");
  auto wnd = Open(kCampus, 3);
  const std::u16string page = FS::ConvertToPureFile(kFirstCopy).GetString();
  const testsupport::LinkCase cases[] = {
      {"the card page itself", u"file://" + page + u"#top", false, false, nullptr},
      {"a web link of our https host is signed", u"https://campus.tessel.invalid/u?id=7", false, true,
       "https://campus.tessel.invalid/u?id=7&clientuin=10001&clientkey=SIGN32"},
      {"http is never signed", u"http://campus.tessel.invalid/u?id=7", false, true,
       "http://campus.tessel.invalid/u?id=7"},
      {"another site", u"https://news.example.com/x", false, true, "https://news.example.com/x"},
      {"http: behind another scheme opens nothing", u"xx:http://campus.tessel.invalid/a", false, true, nullptr},
      {"another browser's navigation goes on", u"http://news.example.com/a", true, false, nullptr},
      {"a local address stays", u"file:///other.html", false, false, nullptr},
  };
  testsupport::ExpectLinkClicks(Named(wnd.get(), u"CampusInfoCardIE").get(), cases, 0);
  for (const auto& line : kw::JournalLines()) EXPECT_EQ(line.find("SIGN32"), std::string::npos) << line;
}

}  // namespace
