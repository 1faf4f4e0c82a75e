/*
 * Checks how the icon center chooses a local icon for a button or menu record and fetches the
 * missing ones. CheckIcon looks at two folders, writes its choice into the record's iconFile and
 * queues a download when the wanted version is not there. The scripted transport answers the
 * requests, either from a route while Run works or one at a time through Respond. Results are then
 * read from the file, the record, the queue length and the ids the listener was told. Folder lists
 * may be opened around a series of checks, and they must not change any answer.
 */
#include "GToolbar/GToolbarIconCenter.h"
#include "GToolbar/GToolbarInfoMgr.h"
#include "GToolbarTestSupport.h"
#include "Include/IGToolbarIconEvt.h"
#include "support/HostileAddresses.h"

namespace gtb {
namespace {

using Answer = kw::http::ScriptedTransport::Answer;
using kw::ComPtr;

// Icon files are named by button, menu item and version: button 3, menu 0, version 2 is
// b3m0_2.png. Both folders use the same scheme.
constexpr const char* kBuiltin = "platformres:\\ChatFrame\\Group\\Icons\\TopToolbar\\";
constexpr const char* kDownloaded = "GlobalSysMisc:\\GTB_Icons\\2052\\";

class RecordingIconEvt : public kw::HostObject<IGToolbarIconEvt> {
 public:
  HRESULT OnButtonIconUpdated(WORD buttonId) override {
    ids.push_back(buttonId);
    return S_OK;
  }
  std::vector<WORD> ids;
};

ComPtr<IKwData> Record(const char* text) { return kw::ParseKwData(text).value; }

class IconCenterTest : public ToolbarTest {
 protected:
  // Also called by the tests themselves after ResetPlatform. It makes a new listener too, so the
  // ids seen start empty for each row.
  void SetUp() override {
    ToolbarTest::SetUp();
    listener = kw::MakeObject<RecordingIconEvt>();
    kw::GetHostCore()->RegisterSink(IGToolbarIconEvt::iid, GUID_NULL, nullptr, listener.get());
    center = std::make_unique<CGToolbarIconCenter>();
  }
  void TearDown() override {
    // The center is destroyed before the base fixture is torn down, in the reverse order of SetUp.
    center.reset();
    ToolbarTest::TearDown();
  }
  static void WriteDownloaded(const std::string& name, const std::string& bytes) {
    // An assertion in a helper leaves only the helper: the failure is recorded, but the calling
    // test goes on.
    ASSERT_TRUE(kw::WriteFileBytes(Util::Convert::Utf8ToWS(std::string(kDownloaded) + name).View(), bytes));
  }
  // A fresh platform and center whose icon folders hold these one-pixel icons.
  void StartWithIcons(const std::vector<std::string>& builtin, const std::vector<std::string>& downloaded) {
    kw::ResetPlatform();
    SetUp();
    // The icons are written after the center was made, so it has to look at the folders when asked
    // and not when constructed.
    for (const auto& f : builtin) WriteResource(BuiltinIcon(f), OnePixelPng());
    for (const auto& f : downloaded) WriteDownloaded(f, OnePixelPng());
  }

  ComPtr<RecordingIconEvt> listener;
  std::unique_ptr<CGToolbarIconCenter> center;
};

// The order of choice is the wanted version built in, the same version downloaded, version 0, then
// the default picture. Only the last two leave something to fetch.
TEST_F(IconCenterTest, TheRecordShowsTheBestLocalIcon) {
  struct Row {
    const char* name;
    WORD button, menu;
    std::vector<std::string> builtin, downloaded;  // files present
    const char* record;
    // FALSE does not mean that iconFile is empty: a button without any icon of its own gets the
    // default picture and still reports FALSE.
    BOOL found;
    std::string iconFile;
    size_t queued;
  };
  const std::string b = kBuiltin, d = kDownloaded;
  // A record without iconver asks for version 0, so b3m0_0.png is current and nothing is queued.
  // With iconver 2 the same file only fills in, and one download is queued. A menu item with
  // neither file nor address gets an empty iconFile, not the default button picture. An address
  // that is not a web address is never queued.
  const Row rows[] = {
      {"current built in", 3, 0, {"b3m0_2.png"}, {"b3m0_2.png"}, "{iconver:\"2\", icon:\"http://h/b3.png\"}", TRUE,
       b + "b3m0_2.png", 0},
      {"current downloaded", 3, 0, {"b3m0_0.png"}, {"b3m0_2.png"}, "{iconver:\"2\", icon:\"http://h/b3.png\"}", TRUE,
       d + "b3m0_2.png", 0},
      {"version 0 meanwhile", 3, 0, {"b3m0_0.png"}, {}, "{iconver:\"2\", icon:\"http://h/b3.png\"}", TRUE,
       b + "b3m0_0.png", 1},
      {"default meanwhile", 3, 0, {}, {}, "{iconver:\"2\", icon:\"http://h/b3.png\"}", FALSE, b + "default_btn.png", 1},
      {"no version is 0", 3, 0, {"b3m0_0.png"}, {}, "{icon:\"http://h/b3.png\"}", TRUE, b + "b3m0_0.png", 0},
      {"menu item without icon", 3, 5, {}, {}, "{iconver:\"1\"}", FALSE, "", 0},
      {"menu item version 0", 3, 5, {"b3m5_0.png"}, {}, "{iconver:\"1\", icon:\"http://h/m.png\"}", TRUE,
       b + "b3m5_0.png", 1},
      {"no web address", 3, 0, {}, {}, "{iconver:\"2\", icon:\"file:///etc/passwd\"}", FALSE, b + "default_btn.png", 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    StartWithIcons(row.builtin, row.downloaded);
    ComPtr<IKwData> record = Record(row.record);
    EXPECT_EQ(row.found, center->CheckIcon(row.button, row.menu, record.get()));
    EXPECT_EQ(row.iconFile, Text(record.get(), u"iconFile"));
    EXPECT_EQ(row.queued, center->GetQueueLength());
  }
  // Button 0 and a missing record are both refused with FALSE.
  EXPECT_FALSE(center->CheckIcon(0, 0, Record("{}").get()));
  EXPECT_FALSE(center->CheckIcon(3, 0, nullptr));
}

// With the folders listed once for a whole configuration, each record gets what the file checks
// give: a folder named like an icon is no icon.
TEST_F(IconCenterTest, ListedFoldersGiveTheSameIconsAsFileChecks) {
  struct Row {
    const char* name;
    std::vector<std::string> builtin, downloaded, folders;  // files present; folders in the built-in one
    BOOL found;
    std::string iconFile;
    size_t queued;
  };
  const std::string b = kBuiltin, d = kDownloaded;
  // The last row holds three near misses for b3m0_2.png: another version, another button and
  // another menu item. None may be taken, so names have to match in full.
  const Row rows[] = {
      {"current built in", {"b3m0_2.png"}, {"b3m0_2.png"}, {}, TRUE, b + "b3m0_2.png", 0},
      {"current downloaded", {"b3m0_0.png"}, {"b3m0_2.png"}, {}, TRUE, d + "b3m0_2.png", 0},
      {"version 0 meanwhile", {"b3m0_0.png"}, {}, {}, TRUE, b + "b3m0_0.png", 1},
      {"default meanwhile", {}, {}, {}, FALSE, b + "default_btn.png", 1},
      {"folders named like icons", {}, {}, {"b3m0_2.png", "b3m0_0.png"}, FALSE, b + "default_btn.png", 1},
      {"other icons only", {"b3m0_1.png", "b4m0_2.png"}, {"b3m1_2.png"}, {}, FALSE, b + "default_btn.png", 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    StartWithIcons(row.builtin, row.downloaded);
    for (const auto& f : row.folders) {
      // Writing a file x below the icon's name turns that name into a folder, which a plain list
      // of names would take for an icon.
      WriteResource(BuiltinIcon(f) + "/x", "");
    }
    // The lists are taken once the files are in place, and they stay open until EndFolderLists
    // after the check.
    center->BeginFolderLists();
    ComPtr<IKwData> record = Record("{iconver:\"2\", icon:\"http://h/b3.png\"}");
    EXPECT_EQ(row.found, center->CheckIcon(3, 0, record.get()));
    EXPECT_EQ(row.iconFile, Text(record.get(), u"iconFile"));
    EXPECT_EQ(row.queued, center->GetQueueLength());
    center->EndFolderLists();
  }
}

// The lists hold only while they are true: a file written after they were taken, by a download or
// by anyone once the lists ended, is found.
TEST_F(IconCenterTest, AFileWrittenAfterTheListsIsFound) {
  net->Route("http://h/b3.png", Answer::Ok(OnePixelPng()));
  // The lists are taken while b3m0_2.png does not exist, and they stay open through the download,
  // so the second check passes only if the saved file counts despite the older list.
  center->BeginFolderLists();
  ComPtr<IKwData> record = Record("{iconver:\"2\", icon:\"http://h/b3.png\"}");
  EXPECT_FALSE(center->CheckIcon(3, 0, record.get()));
  Run();
  ComPtr<IKwData> again = Record("{iconver:\"2\", icon:\"http://h/b3.png\"}");
  EXPECT_TRUE(center->CheckIcon(3, 0, again.get()));
  EXPECT_EQ(std::string(kDownloaded) + "b3m0_2.png", Text(again.get(), u"iconFile"));
  EXPECT_EQ(0u, center->GetQueueLength());

  // A list is taken and ended before b4m0_1.png is written. The record has no address, so the file
  // can only be found by looking at the folder again.
  center->BeginFolderLists();
  center->EndFolderLists();
  WriteResource(BuiltinIcon("b4m0_1.png"), OnePixelPng());
  ComPtr<IKwData> other = Record("{iconver:\"1\"}");
  EXPECT_TRUE(center->CheckIcon(4, 0, other.get()));
  EXPECT_EQ(std::string(kBuiltin) + "b4m0_1.png", Text(other.get(), u"iconFile"));
}

// Each row runs one download to its end. Only an answer of 200 with PNG bytes is saved; a 203 with
// the same bytes is not. In every case the queue ends empty and no partial file stays behind.
TEST_F(IconCenterTest, DownloadsByOutcome) {
  struct Row {
    const char* name;
    std::optional<Answer> answer;  // nullopt: the start is refused
    // Decides the file, the record's iconFile and the announcement together: these three have to
    // agree.
    bool saved;
    const char* logged;
  };
  const Row rows[] = {
      {"png", Answer::Ok(OnePixelPng()), true, "icon file save at: GlobalSysMisc:\\GTB_Icons\\2052\\b3m0_2.png"},
      {"not a png", Answer::Ok("<html>"), false, "[EXCEPTION] icon file format incorrect!!"},
      {"404", Answer::Status(404), false, "\tGroup toolbar icon download complete. status=404 ; errcode=2"},
      {"203 with a png", Answer::Status(203, OnePixelPng()), false, "\tDownload queue is empty"},
      {"no connection", Answer::Error(), false, "[EXCEPTION] Group toolbar icon download failed. errcode=1"},
      {"refused start", std::nullopt, false, "\tDownload queue is empty"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    kw::ResetPlatform();
    SetUp();
    if (row.answer)
      net->Route("http://h/b3.png", *row.answer);
    else
      net->RefuseUrl("http://h/b3.png");
    ComPtr<IKwData> record = Record("{iconver:\"2\", icon:\"http://h/b3.png\"}");
    // With no local file the record first gets the default picture, and that is what remains in
    // iconFile if the download fails.
    center->CheckIcon(3, 0, record.get());
    Run();
    EXPECT_EQ(0u, center->GetQueueLength());
    const std::u16string target = u"GlobalSysMisc:\\GTB_Icons\\2052\\b3m0_2.png";
    EXPECT_EQ(row.saved ? OnePixelPng() : "<missing>", FileAt(target));
    EXPECT_EQ(row.saved ? Utf8(target) : std::string("platformres:\\ChatFrame\\Group\\Icons\\TopToolbar\\default_btn.png"),
              Text(record.get(), u"iconFile"));
    EXPECT_EQ(row.saved ? std::vector<WORD>{3} : std::vector<WORD>{}, listener->ids);
    // The ".part" file has to be gone after success as well as after each kind of failure.
    EXPECT_EQ("<missing>", FileAt(target + u".part"));
    EXPECT_TRUE(Logged(row.logged));
  }
}

// The download object takes any address, so the center's own check is what keeps a local file out.
TEST_F(IconCenterTest, OnlyWebIconAddressesAreFetched) {
  for (const AddressCase& c : HostileAddresses()) {
    SCOPED_TRACE(c.name);
    kw::ResetPlatform();
    SetUp();
    ComPtr<IKwData> record = Record("{iconver:\"2\"}");
    record->SetStr(u"icon", c.address.c_str());
    center->CheckIcon(3, 0, record.get());
    // The first request goes out from within CheckIcon, without Run. This has to be an ASSERT,
    // since the next check reads the first element.
    ASSERT_EQ(net->Requests().size(), c.web ? 1u : 0u);
    if (c.web) {
      EXPECT_EQ(net->Requests()[0].request.url, Utf8(c.address));
    }
    // A download that is under way still counts as queued.
    EXPECT_EQ(center->GetQueueLength(), c.web ? 1u : 0u);
  }
}

// The download is queued directly, because CheckIcon would find version 2 in place and ask for
// nothing. The bad answer must not replace or remove the file that is already there.
TEST_F(IconCenterTest, ABrokenDownloadKeepsTheGoodIcon) {
  WriteDownloaded("b3m0_2.png", OnePixelPng());
  net->Route("http://h/b3.png", Answer::Ok("not an image"));
  ComPtr<IKwData> record = Record("{iconver:\"2\", icon:\"http://h/b3.png\"}");
  ASSERT_TRUE(center->Add2DownloadQueue(3, 0, 2, CKwStringW(u"http://h/b3.png"), record.get()));
  Run();
  EXPECT_EQ(OnePixelPng(), FileAt(u"GlobalSysMisc:\\GTB_Icons\\2052\\b3m0_2.png"));
  EXPECT_TRUE(listener->ids.empty());
}

// No routes are set, so each request waits until Respond answers it, and the test can look at the
// queue in between.
TEST_F(IconCenterTest, DownloadsRunOneAfterAnotherAndOncePerIcon) {
  ComPtr<IKwData> first = Record("{iconver:\"1\", icon:\"http://h/a.png\"}");
  ComPtr<IKwData> again = Record("{iconver:\"1\", icon:\"http://h/a.png\"}");
  ComPtr<IKwData> item = Record("{iconver:\"4\", icon:\"http://h/m.png\"}");
  center->CheckIcon(3, 0, first.get());
  center->CheckIcon(3, 0, again.get());
  center->CheckIcon(3, 7, item.get());
  // Three checks but two entries: the first two name the same button, menu item and version. Only
  // the first address has been requested, as the second waits for it to end.
  EXPECT_EQ(2u, center->GetQueueLength());
  EXPECT_EQ(std::vector<std::string>{"http://h/a.png"}, net->Urls());
  EXPECT_TRUE(Logged("Add to icon download queue.(BtnId[3] MenuId[7] VerId[4] Url[http://h/m.png])"));
  EXPECT_TRUE(Logged("\tStart download icon.URL[http://h/a.png]"));
  ASSERT_TRUE(net->Respond(Answer::Ok(OnePixelPng())));
  Run();
  EXPECT_EQ((std::vector<std::string>{"http://h/a.png", "http://h/m.png"}), net->Urls());
  // The newer record of the same icon got the file.
  EXPECT_EQ("GlobalSysMisc:\\GTB_Icons\\2052\\b3m0_1.png", Text(again.get(), u"iconFile"));
  ASSERT_TRUE(net->Respond(Answer::Ok(OnePixelPng())));
  Run();
  // A menu item's icon is announced with its button's id.
  EXPECT_EQ((std::vector<WORD>{3, 3}), listener->ids);
  // Button 3, menu item 7 and version 4 give b3m7_4.png.
  EXPECT_EQ("GlobalSysMisc:\\GTB_Icons\\2052\\b3m7_4.png", Text(item.get(), u"iconFile"));
}

// An icon whose download ended, whichever way, has left the queue: asked for again, it is queued
// and fetched again.
TEST_F(IconCenterTest, AnIconThatLeftTheQueueIsQueuedAgain) {
  struct Row {
    const char* name;
    std::optional<Answer> answer;  // nullopt: the start is refused
  };
  const Row rows[] = {{"not a png", Answer::Ok("<html>")},
                      {"404", Answer::Status(404)},
                      {"no connection", Answer::Error()},
                      {"refused start", std::nullopt}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    kw::ResetPlatform();
    SetUp();
    if (row.answer) net->Route("http://h/b3.png", *row.answer);
    else net->RefuseNextStarts();
    ComPtr<IKwData> record = Record("{iconver:\"2\", icon:\"http://h/b3.png\"}");
    // Queuing succeeds even when the start is going to be refused, so the return value says
    // nothing about the download's outcome.
    ASSERT_TRUE(center->Add2DownloadQueue(3, 0, 2, CKwStringW(u"http://h/b3.png"), record.get()));
    Run();
    EXPECT_EQ(0u, center->GetQueueLength());
    net->Route("http://h/b3.png", Answer::Ok(OnePixelPng()));
    ASSERT_TRUE(center->Add2DownloadQueue(3, 0, 2, CKwStringW(u"http://h/b3.png"), record.get()));
    Run();
    EXPECT_EQ(0u, center->GetQueueLength());
    EXPECT_EQ(OnePixelPng(), FileAt(u"GlobalSysMisc:\\GTB_Icons\\2052\\b3m0_2.png"));
    // One id for two downloads: the failed one announced nothing.
    EXPECT_EQ(std::vector<WORD>{3}, listener->ids);
  }
}

TEST_F(IconCenterTest, TheConfigurationChecksIconsWhenAsked) {
  SetDocument(kDocument);
  WriteResource(BuiltinIcon("b3m0_0.png"), OnePixelPng());
  ComPtr<CGToolbarInfoMgr> mgr = kw::MakeObject<CGToolbarInfoMgr>();
  ComPtr<IKwData> record;
  // The first ask parses, which tests every icon once: the icons of b3 and m51 are queued,
  // none of b9 (an extension button).
  ASSERT_EQ(S_OK, mgr->GetButtonData(3, record.put(), TRUE));
  EXPECT_EQ(2u, mgr->IconCenter().GetQueueLength());
  EXPECT_EQ("platformres:\\ChatFrame\\Group\\Icons\\TopToolbar\\b3m0_0.png", Text(record.get(), u"iconFile"));
  ASSERT_EQ(S_OK, mgr->GetButtonData(3, record.put(), TRUE));
  // The second ask tests the icon again but adds no duplicate entry.
  EXPECT_EQ(2u, mgr->IconCenter().GetQueueLength());
  EXPECT_EQ(std::vector<std::string>{"http://127.0.0.1/b3.png"}, net->Urls());
}

}  // namespace
}  // namespace gtb
