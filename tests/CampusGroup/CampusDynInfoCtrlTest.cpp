// The campus dynamic-information element: it shows nothing until the page arrives, takes the
// cached page over as its private copy, follows the page announcements of its own group, keeps one
// private file at a time, and sends the links that leave the page to the client's browser, with
// the sign only for our own https hosts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CampusGroup/CampusGroupDynInfoCtrl.h"
#include "Frame/DllExports.h"
#include "Frame/PlatformCore.h"
#include "Include/ICampusGroupInfoMgr.h"
#include "kw/basalt/World.h"
#include "kw/com/ComObject.h"
#include "kw/core/HostCore.h"
#include "kw/plinth/CoGuid.h"
#include "kw/plinth/FS.h"
#include "kw/plinth/Journal.h"
#include "kw/plinth/KwTimer.h"
#include "kw/plinth/Log.h"
#include "kw/plinth/Platform.h"
#include "kw/plinth/TextConvert.h"
#include "kw/rbutil/SignAndUrl.h"
#include "kw/vu/VuHost.h"
#include "support/LinkClicks.h"
#include "support/ServiceFakes.h"
#include "support/HostileAddresses.h"

namespace {

using kw::ComPtr;

constexpr DWORD kCampus = 5001;
constexpr DWORD kOther = 5002;
const char16_t kCachePage[] = u"UserSysMisc:CampusInfo\\IE\\DynInfo5001.html";

// The campus info service as the element sees it: GetDynInfoIE hands out the cache path while
// the file is there (or the path it was told to give), and counts the asks.
class FakeCampusInfoMgr : public kw::HostObject<ICampusGroupInfoMgr> {
 public:
  HRESULT GetCampusInfo(DWORD, IKwData** info, BOOL) override {
    if (info) *info = nullptr;
    return S_OK;
  }
  HRESULT GetDynInfoIE(DWORD group, BSTR* path, BOOL force) override {
    asks.push_back(std::to_string(group) + (force ? " forced" : ""));
    if (!path) return E_POINTER;
    *path = nullptr;
    if (!givenPath.empty()) {
      *path = kw::AllocBstr(givenPath);
    } else if (FS::IsFileExist(kCachePage)) {
      *path = kw::AllocBstr(kCachePage);
    }
    return S_OK;
  }
  std::vector<std::string> asks;
  std::u16string givenPath;  // when set, handed out whether or not the file is there
};

class CampusDynInfoCtrlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kw::ResetPlatform();
    ASSERT_TRUE(kw::WorldBuilder().Account(10001, u"Me").Keys(u"SIGN32", u"CK").Group(kCampus, 100001, u"Campus")
                    .Install());
    kw::SetGuidSequence(1);
    mgr = fakes::InstallService<FakeCampusInfoMgr, ICampusGroupInfoMgr>();
    parent = kw::vu::CreateElement(IVuPanel::iid, u"sidebar");
  }
  void TearDown() override { kw::ResetPlatform(); }

  static void WritePage(const char* body) { ASSERT_TRUE(kw::WriteFileBytes(kCachePage, body)); }

  ComPtr<ICampusGroupDynInfoCtrl> MakeElement(DWORD group = kCampus) {
    auto made = kw::MakeObject<CKwCampusGroupDynInfoCtrl>();
    ComPtr<ICampusGroupDynInfoCtrl> element(static_cast<ICampusGroupDynInfoCtrl*>(made.get()));
    element->SetGroupUin(group);
    createResult = element->Create(parent.get(), 0);
    return element;
  }
  static ComPtr<IVuElement> Web(ICampusGroupDynInfoCtrl* element) {
    return kw::vu::FindByPath(element, u"CampusDynInfoIE");
  }
  // What the element shows once the loop has run: a navigation completes from it.
  static std::string Shown(ICampusGroupDynInfoCtrl* element) {
    kw::Scheduler::RunUntilQuiet();
    return kw::vu::GetProperty(Web(element).get(), "url").value_or("nothing");
  }
  // The plain path of a keyed one, as the tree prints it.
  static std::string Plain(const char16_t* keyed) {
    return "\"" + Util::Convert::WSToUtf8(FS::ConvertToPureFile(keyed).View()) + "\"";
  }
  static HRESULT Announce(DWORD group) {
    ComPtr<IKwCore> core;
    Util::Core::GetPlatformCore(core.put());
    HRESULT last = S_OK;
    for (const auto& sink : kw::CollectExtensionsOf<ICampusGroupInfoEvt>(core.get(), ICampusGroupInfoEvt::iid))
      last = sink->OnCampusGroupDynInfoIEUpdate(group, nullptr);
    return last;
  }

  ComPtr<FakeCampusInfoMgr> mgr;
  ComPtr<IVuElement> parent;
  HRESULT createResult = E_UNEXPECTED;
};

const char16_t kFirstCopy[] = u"UserSysMisc:CampusInfo\\IE\\{00000001-0000-4000-8000-000000000000}.html";

TEST_F(CampusDynInfoCtrlTest, NothingIsShownUntilThePageArrives) {
  auto element = MakeElement();
  EXPECT_EQ(createResult, S_OK);
  EXPECT_EQ(Shown(element.get()), "nothing");
  EXPECT_EQ(mgr->asks, (std::vector<std::string>{"5001"}));
  EXPECT_TRUE(kw::Logs().Find(3, u"campusgroup", u"Local web file is not exist!"));
  EXPECT_TRUE(kw::Logs().Find(2, u"campusgroup", u"m_strURL="));

  WritePage("<html>v1</html>");
  EXPECT_EQ(Announce(kCampus), S_OK);
  EXPECT_EQ(Shown(element.get()), Plain(kFirstCopy));
  EXPECT_FALSE(FS::IsFileExist(kCachePage)) << "the cache file is taken over";
  std::string body;
  ASSERT_TRUE(kw::ReadFileBytes(kFirstCopy, &body));
  EXPECT_EQ(body, "<html>v1</html>");
  // Shown in the restricted mode, with a host sink.
  const auto web = Web(element.get());
  EXPECT_EQ(kw::vu::GetProperty(web.get(), "restricted"), "1");
  EXPECT_TRUE(kw::vu::GetHostSink(web.get()));
  EXPECT_FALSE(kw::JournalLines("web.navigate").empty());
  EXPECT_NE(kw::JournalLines("web.navigate").back().find(" restricted"), std::string::npos);
}

TEST_F(CampusDynInfoCtrlTest, TheHandoverIsLoggedWithItsTexts) {
  WritePage("<html>v1</html>");
  auto element = MakeElement();
  const std::u16string copy = u"OSRoot:" + std::u16string(FS::ConvertToPureFile(kFirstCopy).View());
  const std::u16string cache = u"OSRoot:" + std::u16string(FS::ConvertToPureFile(kCachePage).View());
  const std::u16string texts[] = {u"CKwCampusGroupDynInfoCtrl::UpdateCtrlView", u"NewFilePath:" + copy,
                                  u"OldFilePath:" + cache, u"MoveFile result: 1",
                                  u"m_strURL=" + std::u16string(FS::ConvertToPureFile(kFirstCopy).View())};
  for (const auto& text : texts) {
    const auto entry = kw::Logs().Find(-1, u"campusgroup", text);
    ASSERT_TRUE(entry) << Util::Convert::WSToUtf8(text);
    EXPECT_EQ(entry->text.View(), text);
    EXPECT_EQ(entry->function.View(), u"CKwCampusGroupDynInfoCtrl::UpdateCtrlView");
    EXPECT_EQ(entry->level, text.starts_with(u"m_strURL=") ? 2 : 3);
  }
  EXPECT_FALSE(kw::Logs().Contains(u"rename failed!"));
}

TEST_F(CampusDynInfoCtrlTest, AnAnnouncementForAnotherGroupChangesNothing) {
  WritePage("<html>v1</html>");
  auto element = MakeElement();
  const std::string before = Shown(element.get());
  WritePage("<html>v2</html>");
  mgr->asks.clear();
  EXPECT_EQ(Announce(kOther), E_FAIL);
  EXPECT_TRUE(mgr->asks.empty());
  EXPECT_EQ(Shown(element.get()), before);
  EXPECT_TRUE(FS::IsFileExist(kCachePage)) << "the other group's announcement takes no file";
}

TEST_F(CampusDynInfoCtrlTest, ASecondPageReplacesThePrivateCopyAndLeavesNoOrphan) {
  WritePage("<html>v1</html>");
  auto element = MakeElement();
  WritePage("<html>v2</html>");
  EXPECT_EQ(Announce(kCampus), S_OK);
  EXPECT_EQ(Shown(element.get()), Plain(kFirstCopy));
  std::string body;
  ASSERT_TRUE(kw::ReadFileBytes(kFirstCopy, &body));
  EXPECT_EQ(body, "<html>v2</html>");
  EXPECT_FALSE(FS::IsFileExist(kCachePage));
  EXPECT_FALSE(kw::Logs().Contains(u"rename failed!"));
  // One private file in the folder, and none once the element goes.
  ComPtr<IKwFileEnum> files;
  ASSERT_TRUE(FS::EnumDirectory(u"UserSysMisc:CampusInfo\\IE", files.put()));
  long count = 0;
  files->GetCount(&count);
  EXPECT_EQ(count, 1);
  // The tree holds the element until it closes.
  parent->Close();
  parent = nullptr;
  element = nullptr;
  EXPECT_FALSE(FS::IsFileExist(kFirstCopy));
}

TEST_F(CampusDynInfoCtrlTest, AFailedMoveShowsTheCacheFileAndOwnsItInsteadOfTheOldCopy) {
  WritePage("<html>v1</html>");
  auto element = MakeElement();
  // The cache page is a folder's name now: the element is told a page that cannot be moved.
  mgr->givenPath = u"platformduml:ChatFrame\\ChatFrame.xml";
  EXPECT_EQ(Announce(kCampus), S_OK);
  EXPECT_TRUE(kw::Logs().Contains(u"rename failed!"));
  EXPECT_FALSE(FS::IsFileExist(kFirstCopy)) << "the copy owned before is deleted";
  EXPECT_EQ(Shown(element.get()), Plain(u"platformduml:ChatFrame\\ChatFrame.xml"));
}

TEST_F(CampusDynInfoCtrlTest, APageNamedButMissingShowsNothingAndIsLogged) {
  mgr->givenPath = kCachePage;  // named, but no file
  auto element = MakeElement();
  EXPECT_EQ(createResult, S_OK);
  EXPECT_EQ(Shown(element.get()), "nothing");
  EXPECT_EQ(kw::Logs().FindAll(3, u"campusgroup", u"Local web file is not exist!").size(), 1u);
  EXPECT_FALSE(kw::Logs().Contains(u"NewFilePath:"));
}

TEST_F(CampusDynInfoCtrlTest, WithoutTheServiceOrTheWebElementTheViewFails) {
  fakes::MapMissingService(ICampusGroupInfoMgr::iid);
  auto element = MakeElement();
  EXPECT_EQ(createResult, E_FAIL);
  EXPECT_EQ(Shown(element.get()), "nothing");
}

TEST_F(CampusDynInfoCtrlTest, TheElementIsMadeByItsOwnId) {
  kw::SetClassProvider([](REFCLSID clsid, REFIID riid, void** ppv) { return DllGetClassObject(clsid, riid, ppv); });
  kw::MapObject(ICampusGroupDynInfoCtrl::iid, CLSID_KwCampusGroupDynInfoCtrl);
  ComPtr<ICampusGroupDynInfoCtrl> element;
  ASSERT_TRUE(CreatePlatformObject(ICampusGroupDynInfoCtrl::iid, ICampusGroupDynInfoCtrl::iid, element.put()));
  EXPECT_EQ(element->SetGroupUin(kCampus), S_OK);
  WritePage("<html>v1</html>");
  EXPECT_EQ(element->Create(parent.get(), 0), S_OK);
  EXPECT_EQ(Shown(element.get()), Plain(kFirstCopy));
}

// A page path the platform cannot turn into a file path is logged and shown nothing; the update
// still ends with success.
TEST_F(CampusDynInfoCtrlTest, APathThatCannotBeResolvedIsLoggedAndShowsNothing) {
  mgr->givenPath = u"NoSuchKey:DynInfo5001.html";
  auto element = MakeElement();
  EXPECT_EQ(createResult, S_OK);
  EXPECT_EQ(Shown(element.get()), "nothing");
  const auto entry = kw::Logs().Find(3, u"campusgroup", u"ConvertToPureFile failed!");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->text.View(), u"ConvertToPureFile failed!");
  EXPECT_FALSE(kw::Logs().Contains(u"NewFilePath:"));
  EXPECT_FALSE(kw::Logs().Contains(u"Local web file is not exist!"));
}

// Before Create has found its web element, an announcement of its own group fails at once and
// asks the manager nothing.
TEST_F(CampusDynInfoCtrlTest, WithoutItsWebElementAnAnnouncementFailsBeforeAskingTheManager) {
  WritePage("<html>v1</html>");
  auto made = kw::MakeObject<CKwCampusGroupDynInfoCtrl>();
  ASSERT_EQ(made->SetGroupUin(kCampus), S_OK);
  EXPECT_EQ(Announce(kCampus), E_FAIL);
  EXPECT_TRUE(mgr->asks.empty());
  EXPECT_FALSE(kw::Logs().Contains(u"CKwCampusGroupDynInfoCtrl::UpdateCtrlView"));
  EXPECT_TRUE(FS::IsFileExist(kCachePage));
}

// Gone, the element is no listener of the announcements any more.
TEST_F(CampusDynInfoCtrlTest, GoneTheElementHearsNoAnnouncement) {
  ComPtr<IKwCore> core;
  Util::Core::GetPlatformCore(core.put());
  auto element = MakeElement();
  EXPECT_EQ(kw::CollectExtensionsOf<ICampusGroupInfoEvt>(core.get(), ICampusGroupInfoEvt::iid).size(), 1u);
  parent->Close();
  parent = nullptr;
  element = nullptr;
  EXPECT_TRUE(kw::CollectExtensionsOf<ICampusGroupInfoEvt>(core.get(), ICampusGroupInfoEvt::iid).empty());
}

// Made while the standard element could not be, the element takes the one its markup makes as its
// own, and the tree holds the element itself: closing the tree after the creator let go of it
// reaches no freed object, and the page copy is deleted with it.
TEST_F(CampusDynInfoCtrlTest, WithoutTheStandardElementTheMarkupsElementIsTheElement) {
  WritePage("<html>v1</html>");
  kw::vu::SetCreateFailure(IVuElement::iid, E_OUTOFMEMORY);
  auto made = kw::MakeObject<CKwCampusGroupDynInfoCtrl>();
  kw::vu::SetCreateFailure(IVuElement::iid, S_OK);
  ComPtr<ICampusGroupDynInfoCtrl> element(static_cast<ICampusGroupDynInfoCtrl*>(made.get()));
  made = nullptr;
  element->SetGroupUin(kCampus);
  ASSERT_EQ(element->Create(parent.get(), 0), S_OK);
  EXPECT_EQ(Shown(element.get()), Plain(kFirstCopy));
  long children = 0;
  parent->GetChildCount(&children);
  ASSERT_EQ(children, 1);
  ComPtr<IVuElement> child;
  parent->GetChildAt(0, child.put());
  EXPECT_TRUE(kw::SameObject(child.get(), element.get()));
  child = nullptr;
  element = nullptr;
  EXPECT_TRUE(FS::IsFileExist(kFirstCopy)) << "the tree keeps the element";
  EXPECT_EQ(kw::vu::DumpTree(parent.get()).find("CampusDynInfoIE") != std::string::npos, true);
  parent->Close();
  parent = nullptr;
  EXPECT_FALSE(FS::IsFileExist(kFirstCopy));
}

// ---- links -------------------------------------------------------------------------------------

using testsupport::LinkCase;

TEST_F(CampusDynInfoCtrlTest, LinksThatLeaveThePageOpenInTheClientsBrowser) {
  WritePage("<html>v1</html>");
  auto element = MakeElement();
  const std::u16string page = FS::ConvertToPureFile(kFirstCopy).GetString();
  const LinkCase cases[] = {
      {"empty address", u"", false, false, nullptr},
      {"another browser", u"http://news.example.com/a", true, false, nullptr},
      {"the same address", page, false, false, nullptr},
      {"our https host gets the sign", u"https://campus.tessel.invalid/club?id=7", false, true,
       "https://campus.tessel.invalid/club?id=7&clientuin=10001&clientkey=SIGN32"},
      {"http with a query: no sign in the clear", u"http://campus.tessel.invalid/a?b=1", false, true,
       "http://campus.tessel.invalid/a?b=1"},
      {"another site over https", u"https://news.example.com/x", false, true, "https://news.example.com/x"},
      {"a look-alike host", u"https://campus.tessel.invalid.example.com/x", false, true,
       "https://campus.tessel.invalid.example.com/x"},
      {"user information before another host", u"https://campus.tessel.invalid@example.com/x", false, true,
       "https://campus.tessel.invalid@example.com/x"},
      {"HTTP in capitals is a web address", u"HTTPS://CAMPUS.TESSEL.INVALID/c", false, true,
       "HTTPS://CAMPUS.TESSEL.INVALID/c&clientuin=10001&clientkey=SIGN32"},
      {"an xx:http:// prefix opens nothing", u"xx:http://campus.tessel.invalid/a", false, true, nullptr},
      {"another site's $KEY$ stays unfilled", u"http://evil.example.com/?k=$KEY$", false, true,
       "http://evil.example.com/?k=$KEY$"},
      // Last: an address that goes on is shown by the element.
      {"a local file stays in the element", u"file:///etc/passwd", false, false, nullptr},
      {"an anchor of the page stays", u"file:///page.html#top", false, false, nullptr},
  };
  testsupport::ExpectLinkClicks(Web(element.get()).get(), cases, 2);
  EXPECT_TRUE(kw::Logs().Contains(u"link not opened, not an http or https address: xx:http://campus.tessel.invalid/a"));
  // The sign is in no journal or log line.
  for (const auto& line : kw::JournalLines()) EXPECT_EQ(line.find("SIGN32"), std::string::npos) << line;
  for (const auto& entry : kw::Logs().Entries()) EXPECT_EQ(entry.text.View().find(u"SIGN32"), std::u16string::npos);
  // No cancelled link moved the element; only the last address that went on did.
  EXPECT_EQ(Shown(element.get()), "\"file:///page.html#top\"");
}

// Only what the address rule takes leaves the page for the client's browser.
TEST_F(CampusDynInfoCtrlTest, LinksFollowTheAddressRule) {
  WritePage("<html>v1</html>");
  auto element = MakeElement();
  for (const AddressCase& c : HostileAddresses()) {
    SCOPED_TRACE(c.name);
    const size_t before = kw::OpenedUrls().size();
    const auto click = kw::vu::ClickWebLink(Web(element.get()).get(), c.address, false);
    const auto opened = kw::OpenedUrls();
    ASSERT_EQ(opened.size(), before + (c.web ? 1 : 0));
    if (c.web) {
      EXPECT_TRUE(click.cancelled);
      EXPECT_EQ(opened.back().url, c.address);
    }
  }
}

TEST_F(CampusDynInfoCtrlTest, BeforeAPageIsShownNoLinkIsTaken) {
  auto element = MakeElement();
  const auto click = kw::vu::ClickWebLink(Web(element.get()).get(), u"https://campus.tessel.invalid/a");
  EXPECT_FALSE(click.cancelled);
  EXPECT_TRUE(kw::OpenedUrls().empty());
}

TEST_F(CampusDynInfoCtrlTest, TheBrowserEventCallChecksItsArguments) {
  WritePage("<html>v1</html>");
  auto made = kw::MakeObject<CKwCampusGroupDynInfoCtrl>();
  made->SetGroupUin(kCampus);
  ASSERT_EQ(made->Create(parent.get(), 0), S_OK);
  ComPtr<IVuIE> ie;
  ASSERT_EQ(Web(made.get())->QueryInterface(IVuIE::iid, ie.put_void()), S_OK);
  ComPtr<IWebBrowser2> browser;
  ASSERT_EQ(ie->GetWebBrowser(browser.put()), S_OK);
  VARIANT url;
  VariantInit(&url);
  url.vt = VT_BSTR;
  url.bstrVal = kw::AllocBstr(u"https://campus.tessel.invalid/a");
  EXPECT_EQ(made->BeforeNavigate2(browser.get(), &url, nullptr, nullptr, nullptr, nullptr), E_POINTER);
  EXPECT_EQ(made->BeforeNavigate2(nullptr, &url, nullptr, nullptr, nullptr, nullptr), E_FAIL);
  EXPECT_EQ(made->BeforeNavigate2(browser.get(), nullptr, nullptr, nullptr, nullptr, nullptr), E_FAIL);
  VariantClear(&url);
  EXPECT_TRUE(kw::OpenedUrls().empty());
}

}  // namespace
