// The address rule and its roads: what may be opened, navigated, fetched or given a cookie.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Frame/PathKeys.h"
#include "Frame/PlatformCore.h"
#include "Frame/ServerAddress.h"
#include "kw/plinth/FS.h"
#include "kw/plinth/HttpDownload.h"
#include "kw/plinth/HttpTransports.h"
#include "kw/plinth/InternetCookie.h"
#include "kw/plinth/Journal.h"
#include "kw/plinth/Platform.h"
#include "kw/plinth/StringBundle.h"
#include "kw/plinth/TextConvert.h"
#include "kw/rbutil/SignAndUrl.h"
#include "kw/services/HttpP2PDownloader.h"
#include "kw/vu/VuHost.h"
#include "kw/vu/VuIE.h"
#include "kw/vu/VuOtherWeb.h"
#include "support/HostileAddresses.h"

namespace {

using kw::ComPtr;

// Converts UTF-16 text so that it can be compared with the journal's narrow strings and printed in
// traces.
std::string Utf8(std::u16string_view s) { return Util::Convert::WSToUtf8(s); }

class ServerAddressTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kw::ResetPlatform();
    // Requests go to this scripted transport, whose list of requests lets a test see whether a
    // download got as far as being sent.
    net = std::make_shared<kw::http::ScriptedTransport>();
    kw::http::SetTransport(net);
  }
  void TearDown() override { kw::ResetPlatform(); }
  // A page the module wrote into its own folders, as "file:///...".
  static CKwStringW OwnPage() {
    const CKwStringW keyed = PathKeyGlobalSysTemp() + u"gm\\2052\\index.html";
    return CKwStringW(u"file://") + FS::ConvertToPureFile(keyed.GetString());
  }
  std::shared_ptr<kw::http::ScriptedTransport> net;
};

TEST_F(ServerAddressTest, TheRuleTakesWebAddressesOnly) {
  // The same table drives the test of every road further down, so a new row there is checked
  // against the rule and against each way of using an address.
  for (const AddressCase& c : HostileAddresses()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsServerAddressAllowed(c.address), c.web);
    EXPECT_EQ(WebAddressWithDefaultScheme(c.address), CKwStringW(c.picture.c_str()));
  }
  const struct {
    const char16_t* url;
    bool web;
    const char* host;
  } more[] = {
      {u"https://h.example:8443/a", true, "h.example"},
      {u"http://a@b@H.Example/x", true, "h.example"},
      {u"http://h.example\\@evil.example/", true, "h.example"},  // a browser ends the host at "\"
      {u"http://@/", false, ""},
      {u"http://:80/", false, ""},
      {u"http:///etc/passwd", false, ""},
      {u"http://h.example/a b", false, ""},
      {u"http://h.example/a\nb", false, ""},
      {u" http://h.example/", false, ""},
      {u"xx:http://h.example/", false, ""},
      {u"httpx://h.example/", false, ""},
      {u"", false, ""},
  };
  for (const auto& m : more) {
    SCOPED_TRACE(Utf8(m.url));
    const WebAddress parsed = ParseWebAddress(m.url);
    EXPECT_EQ(parsed.web, m.web);
    EXPECT_EQ(Utf8(parsed.host), m.host);
  }
  // The scheme is recognised whatever its case.
  EXPECT_TRUE(ParseWebAddress(u"HTTPS://h/").https);
  EXPECT_FALSE(ParseWebAddress(u"http://h/").https);
  // User information alone does not make an address unfit for the web; it is noted in a flag. The
  // stricter test for our own hosts refuses such an address.
  EXPECT_TRUE(ParseWebAddress(u"http://u:p@h/").userInfo);
}

TEST_F(ServerAddressTest, OnlyOurBundleHostsTakeTheSign) {
  // The whole parsed host has to match. Two of the refused rows begin with our host's text, yet
  // their hosts are qun.tessel.invalid.evil.example and evil.example. Case and an explicit port do
  // not matter, as the second row shows.
  const struct {
    const char16_t* url;
    bool own;
  } rows[] = {
      {u"https://qun.tessel.invalid/a", true},
      {u"http://QUN.tessel.invalid:80/a", true},
      {u"https://campus.tessel.invalid/x", true},
      {u"https://vip.tessel.invalid/x", true},
      {u"https://photo.tessel.invalid/x", true},
      {u"https://qun.tessel.invalid.evil.example/", false},
      {u"https://qun.tessel.invalid@evil.example/", false},
      {u"https://x@qun.tessel.invalid/", false},  // user information is no address of ours either
      {u"https://evil.example/?u=https://qun.tessel.invalid/", false},
      {u"file://qun.tessel.invalid/etc/passwd", false},
      {u"javascript://qun.tessel.invalid/%0aalert(1)", false},
  };
  for (const auto& r : rows) EXPECT_EQ(IsOwnServerAddress(r.url), r.own) << Utf8(r.url);
  // The hosts are read from the bundle when asked.
  kw::SetBundleString(u"platform:GoupClass_Url", u"https://partner.example/class?key=$KEY$");
  // Earlier calls have already used the old addresses, so accepting this host shows that no list
  // is kept from them. Only the host of the bundle string counts; the path and the key in its
  // query play no part.
  EXPECT_TRUE(IsOwnServerAddress(u"https://partner.example/x"));
}

TEST_F(ServerAddressTest, EveryRoadRefusesWhatTheRuleRefuses) {
  auto web = kw::vu::CreateElement(IVuIE::iid, u"web").query<IVuIE>();
  auto other = kw::vu::CreateElement(IVuOtherWebBrowser::iid, u"other").query<IVuOtherWebBrowser>();
  ComPtr<IHttpP2PDownloader> p2p;
  ASSERT_TRUE(CreatePlatformObject(IHttpP2PDownloader::iid, IHttpP2PDownloader::iid, p2p.put()));
  ASSERT_TRUE(web && other && p2p);
  for (const AddressCase& c : HostileAddresses()) {
    SCOPED_TRACE(c.name);
    kw::JournalClear();
    // These lists grow from row to row, so each row compares them with its own starting sizes. The
    // journal has just been cleared, which is why its checks below use absolute counts.
    const size_t opened = kw::OpenedUrls().size();
    const size_t requests = net->Requests().size();
    const size_t tasks = kw::P2PTasks().size();
    const size_t cookies = kw::vu::Cookies().size();
    const size_t jar = kw::inet::Cookies().size();
    const CKwStringW url(c.address.c_str());
    // Each refused address must give the same error, whatever is wrong with it, so that callers
    // need to know one code only.
    const HRESULT expected = c.web ? S_OK : E_INVALIDARG;

    EXPECT_EQ(OpenServerAddress(url, 0, u""), expected);
    ComPtr<IUnknown> window;
    // The windowed call is logged in the journal as url.openwnd and not among the opened
    // addresses. Two calls therefore add one entry to each record, not two to one of them.
    EXPECT_EQ(OpenServerAddressWithWnd(url, 7, u"", 640, 525, u"t", window.put(), 0, u"", 5, nullptr), expected);
    EXPECT_EQ(kw::OpenedUrls().size(), opened + (c.web ? 1 : 0));
    EXPECT_EQ(kw::JournalLines("url.openwnd").size(), c.web ? 1u : 0u);
    if (c.web) {
      EXPECT_EQ(kw::OpenedUrls().back().url, c.address);
    }

    // The journal must hold the address exactly as it was given, so the rule only accepts or
    // refuses and does not rewrite what reaches the browser.
    EXPECT_EQ(NavigateServerAddress(web.get(), url, 0), expected);
    EXPECT_EQ(kw::JournalLines("web.navigate"),
              c.web ? std::vector<std::string>{Utf8(c.address)} : std::vector<std::string>{});
    // A web address is no page of our own.
    EXPECT_EQ(NavigateOwnPage(web.get(), url, 0), E_INVALIDARG);
    EXPECT_EQ(NavigateOwnPage(other.get(), url, 0), E_INVALIDARG);
    EXPECT_TRUE(kw::JournalLines("otherweb.navigate").empty());

    // Each download sends a request of its own, hence the step of 2 below for an accepted address.
    // Both are cancelled afterwards so that none is still running when the next row starts.
    CKwHttpDownload file, buffer;
    EXPECT_EQ(StartServerDownload(file, url), c.web ? TRUE : FALSE);
    EXPECT_EQ(StartServerDownloadToBuffer(buffer, url, AddressCarries::Nothing), c.web ? TRUE : FALSE);
    EXPECT_EQ(net->Requests().size(), requests + (c.web ? 2 : 0));
    file.CancelDownload();
    buffer.CancelDownload();
    // The start value shows whether the call wrote to it: a refused address must leave the task
    // number untouched.
    DWORD task = 0xFFFFFFFF;
    EXPECT_EQ(CreateServerDownloadTask(p2p.get(), url, 0, u"GlobalSysTemp:t.tmp", &task), expected);
    EXPECT_EQ(kw::P2PTasks().size(), tasks + (c.web ? 1 : 0));
    if (!c.web) {
      EXPECT_EQ(task, 0xFFFFFFFFu);
    }

    // With a browser element the cookie goes to that element's store, and with null it goes to the
    // shared internet jar. Each of the two stores therefore grows by one.
    EXPECT_EQ(SetAddressCookie(web.get(), url, u"a", u"1"), c.web ? TRUE : FALSE);
    EXPECT_EQ(SetAddressCookie(nullptr, url, u"a", u"1"), c.web ? TRUE : FALSE);
    EXPECT_EQ(kw::vu::Cookies().size(), cookies + (c.web ? 1 : 0));
    EXPECT_EQ(kw::inet::Cookies().size(), jar + (c.web ? 1 : 0));
  }
  // The address is good here, so the missing browser gets its own code and is not mistaken for a
  // refused address.
  EXPECT_EQ(NavigateServerAddress(nullptr, u"http://h/", 0), E_POINTER);
}

TEST_F(ServerAddressTest, TheSignGoesToOurHostsAndPagesOnly) {
  auto web = kw::vu::CreateElement(IVuIE::iid, u"web").query<IVuIE>();
  ASSERT_TRUE(web);
  // The two columns differ on purpose. Our host over plain http may be opened with the sign but
  // gets no cookie, while our own local page gets the cookie but cannot be opened or fetched as a
  // server address.
  const struct {
    const char* name;
    CKwStringW url;
    bool opened;  // opened or fetched with the sign
    bool cookie;  // given the sign as a cookie
  } rows[] = {
      {"our https host", u"https://qun.tessel.invalid/a?key=S", true, true},
      {"our host in the clear", u"http://qun.tessel.invalid/a?key=S", true, false},
      {"another host", u"https://evil.example/a?key=S", false, false},
      {"user information before another host", u"https://qun.tessel.invalid@evil.example/?key=S", false, false},
      {"our own page", OwnPage(), false, true},
      {"the root of every local file", kLocalPagesCookieUrl, false, false},
      {"a page outside our folders", u"file:///etc/passwd", false, false},
      {"a page climbing out of our folders", OwnPage() + u"/../../../../etc/passwd", false, false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    const size_t opened = kw::OpenedUrls().size();
    const size_t requests = net->Requests().size();
    // AddressCarries::Sign selects the strict rule. Without it the evil.example row would be an
    // ordinary web address and would open.
    EXPECT_EQ(SUCCEEDED(OpenServerAddress(r.url, 0, u"", AddressCarries::Sign)), r.opened);
    EXPECT_EQ(kw::OpenedUrls().size(), opened + (r.opened ? 1 : 0));
    CKwHttpDownload download;
    EXPECT_EQ(StartServerDownload(download, r.url, nullptr, AddressCarries::Sign) != FALSE, r.opened);
    EXPECT_EQ(net->Requests().size(), requests + (r.opened ? 1 : 0));
    download.CancelDownload();
    EXPECT_EQ(SetAddressCookie(web.get(), r.url, u"clientkey", u"S", AddressCarries::Sign) != FALSE, r.cookie);
    // The result must be the same with and without a browser element, so neither store can be used
    // to get round the other's rule.
    EXPECT_EQ(SetAddressCookie(nullptr, r.url, u"clientkey", u"S", AddressCarries::Sign) != FALSE, r.cookie);
  }
  // Plain cookies may go to every local page; the page road takes our pages only.
  EXPECT_TRUE(SetAddressCookie(web.get(), kLocalPagesCookieUrl, u"ptlang", u"2052"));
  // A query after the page's path is allowed and is passed on to the browser with the page.
  EXPECT_EQ(NavigateOwnPage(web.get(), OwnPage() + u"?g=5001", 1), S_OK);
  EXPECT_EQ(NavigateOwnPage(web.get(), u"file:///etc/passwd", 1), E_INVALIDARG);
  // This address begins with the text of our own page, so comparing beginnings would accept it.
  // The ".." steps have to be taken into account to see that it leads elsewhere.
  EXPECT_EQ(NavigateOwnPage(web.get(), OwnPage() + u"/../../../../etc/passwd", 1), E_INVALIDARG);
  // One entry in the whole journal also shows that the two refused pages never reached the
  // browser.
  EXPECT_EQ(kw::JournalLines("web.navigate"), std::vector<std::string>{Utf8(OwnPage().View()) + "?g=5001 flags 1"});
}

}  // namespace
