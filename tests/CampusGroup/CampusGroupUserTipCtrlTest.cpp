// The campus section of a member's contact tip: which lines and photos a member record shows, the
// fallbacks of a record with missing fields, the clicks (web addresses only, the sign only for our
// own campus hosts, the report), each strip keeping its own photo addresses, and the rebuild on the
// member's own updates only.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Frame/CollectExtensions.h"
#include "Frame/DllExports.h"
#include "Frame/PlatformCore.h"
#include "Include/ICampusGroupUserInfoMgr.h"
#include "Include/ICampusGroupUserTipCtrl.h"
#include "kw/basalt/World.h"
#include "kw/core/DataReportExt.h"
#include "kw/core/HostCore.h"
#include "kw/plinth/FS.h"
#include "kw/plinth/Journal.h"
#include "kw/plinth/Platform.h"
#include "kw/plinth/StringBundle.h"
#include "kw/plinth/TextConvert.h"
#include "kw/rbutil/SignAndUrl.h"
#include "kw/vu/VuDesiredSize.h"
#include "kw/vu/VuHost.h"
#include "support/ServiceFakes.h"
#include "support/ReportRecorder.h"
#include "support/HostileAddresses.h"

namespace {

using kw::ComPtr;

constexpr DWORD kSelf = 10000;
constexpr DWORD kGroup = 700001;
constexpr DWORD kMember = 10001;
// The first of the two keys given to the account. Signed addresses carry this one as "clientkey",
// not the second key, whose text is "CLIENTKEY".
constexpr const char16_t* kSign = u"SIGN32SIGN32SIGN32SIGN32SIGN32AB";

std::string Utf8(std::u16string_view s) { return Util::Convert::WSToUtf8(s); }

// An empty text leaves its field out of the item; type -1 leaves out "nType".
struct Title {
  // The default address is on the campus host, so a title made from type and text alone is
  // clickable; pass an empty address to get a record without strUrl.
  Title(int t, std::u16string c, std::u16string u = u"https://campus.test/t", std::u16string p = {})
      : type(t), content(std::move(c)), url(std::move(u)), tips(std::move(p)) {}
  int type;
  std::u16string content;
  std::u16string url;
  std::u16string tips;
};

struct Photo {
  Photo(bool c, std::u16string t, std::u16string u = u"https://campus.test/p")
      : cached(c), tips(std::move(t)), clickUrl(std::move(u)) {}
  // Not written to the record: it only decides whether GetUserAlbumPhoto has a path for this
  // photo.
  bool cached;
  std::u16string tips;
  std::u16string clickUrl;
};

// The member records and cached album photos a test gives; every call is recorded.
class FakeUserInfoMgr : public kw::HostObject<ICampusGroupUserInfoMgr>, public fakes::CallLog {
 public:
  HRESULT GetUserInfo(DWORD group, DWORD uin, IKwData** out, BOOL force) override {
    // The force flag is part of the logged text, so a test comparing the log also proves that the
    // section never forces a download, as in "GetUserInfo(700001, 10001, 0)".
    Add("GetUserInfo(" + std::to_string(group) + ", " + std::to_string(uin) + ", " + std::to_string(force) + ")");
    *out = nullptr;
    auto it = records.find({group, uin});
    // An unknown member is S_OK with no record, so the section must check the pointer and not only
    // the result.
    if (it == records.end()) return S_OK;
    return ComPtr<IKwData>(it->second).CopyTo(out);
  }
  HRESULT GetUserHead(DWORD, DWORD, BSTR* path, BOOL) override {
    *path = nullptr;
    return E_NOTIMPL;
  }
  HRESULT GetUserAlbumPhoto(DWORD group, DWORD uin, DWORD index, BSTR* path, BOOL) override {
    *path = nullptr;
    auto it = albums.find({group, uin});
    // An index past the end and a photo that is not cached look the same to the caller: S_FALSE
    // and a null path. The index counts all photos of the record, cached or not.
    if (it == albums.end() || index >= it->second.size() || it->second[index].empty()) return S_FALSE;
    *path = kw::AllocBstr(it->second[index]);
    return S_OK;
  }
  HRESULT GetCardInfoIE(DWORD, DWORD, BSTR* path, BOOL) override {
    *path = nullptr;
    return E_NOTIMPL;
  }

  // Stores the record of (group, uin); photo i is cached as "UserDataMisc:CampusInfo\AlbumPhoto\P<i>".
  void Give(DWORD group, DWORD uin, const std::vector<Title>& titles, const std::vector<Photo>& photos,
            bool withTitles = true) {
    ComPtr<IKwData> record;
    Util::Data::CreateKwData(record.put());
    ComPtr<IKwArray> titleItems, photoItems;
    Util::Data::CreateKwArray(titleItems.put());
    Util::Data::CreateKwArray(photoItems.put());
    for (const Title& t : titles) {
      ComPtr<IKwData> item;
      Util::Data::CreateKwData(item.put());
      // Fields are left out rather than set to an empty value, because the fallbacks under test
      // are those for a field that is not there.
      if (t.type >= 0) item->SetInt(u"nType", t.type);
      if (!t.content.empty()) item->SetStr(u"strContent", t.content.c_str());
      if (!t.tips.empty()) item->SetStr(u"strTips", t.tips.c_str());
      if (!t.url.empty()) item->SetStr(u"strUrl", t.url.c_str());
      titleItems->AppendData(item.get());
    }
    std::vector<std::u16string> paths;
    for (size_t i = 0; i < photos.size(); ++i) {
      ComPtr<IKwData> item;
      Util::Data::CreateKwData(item.put());
      if (!photos[i].tips.empty()) item->SetStr(u"strTips", photos[i].tips.c_str());
      if (!photos[i].clickUrl.empty()) item->SetStr(u"strClickurl", photos[i].clickUrl.c_str());
      photoItems->AppendData(item.get());
      // An uncached photo still takes a place in the list, as an empty path, so that path i
      // belongs to photo item i. The name ends in a single digit character, which holds for P0 to
      // P9, ten photos at most.
      paths.push_back(photos[i].cached ? u"UserDataMisc:CampusInfo\\AlbumPhoto\\P" + std::u16string(1, u'0' + i)
                                       : std::u16string());
    }
    // Without titles the array itself is missing, which differs from an empty array. The photo
    // array is stored either way.
    if (withTitles) record->SetArray(u"KwArrayTitleInfo", titleItems.get());
    record->SetArray(u"KwArrayPhotoInfo", photoItems.get());
    // Replaces what an earlier call gave for the same member and tells nobody; a test that wants
    // the section to notice calls FireInfoUpdate afterwards.
    records[{group, uin}] = record;
    albums[{group, uin}] = paths;
  }

  std::map<std::pair<DWORD, DWORD>, ComPtr<IKwData>> records;
  std::map<std::pair<DWORD, DWORD>, std::vector<std::u16string>> albums;
};

using fakes::RecordingReportExt;

// No value reads as an empty string, while a text property set to empty reads as a pair of quote
// marks, so a check can tell the two apart.
std::string Prop(IUnknown* element, const char* key) { return kw::vu::GetProperty(element, key).value_or(""); }
bool Hidden(IUnknown* element) { return Prop(element, "hidden") == "1"; }

// A test fills the fake manager through Give, builds the section with NewSection and stores it in
// `ctrl`, then reads the result back from the element tree or raises events on its elements. At,
// Rows and PhotoAt all search below `ctrl`, so it has to be assigned before they are used.
class CampusGroupUserTipCtrlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name into this buffer, so it has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/tessel-campustip-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root = pattern;
    kw::ResetPlatform();
    kw::SetFileRoot(root);
    ASSERT_TRUE(kw::WorldBuilder().Account(kSelf, u"Me").Keys(kSign, u"CLIENTKEY").Install());
    kw::SetClassProvider([](REFCLSID clsid, REFIID riid, void** ppv) { return DllGetClassObject(clsid, riid, ppv); });
    // Lets CreatePlatformObject go from the interface id to the class, which the provider set
    // above then creates.
    kw::MapObject(ICampusGroupUserTipCtrl::iid, CLSID_KwCampusGroupUserTipCtrl);
    // The click tests count the host of this address, campus.test, as our own.
    kw::SetBundleString(u"platform:CampusGroup_UserInfo_Server", u"https://campus.test/info/%lu/%lu");
    mgr = fakes::InstallService<FakeUserInfoMgr, ICampusGroupUserInfoMgr>();
    host = kw::vu::CreateElement(IVuPanel::iid, u"tip");
    ASSERT_TRUE(host);
  }
  void TearDown() override {
    // The section is let go before its host, and both before the manager and the platform they
    // use. Each step can be repeated, since many tests call TearDown and SetUp between their
    // cases.
    ctrl = nullptr;
    host = nullptr;
    mgr = nullptr;
    kw::ResetPlatform();
    std::error_code ec;
    // The overload with an error code does not throw, so a failed cleanup cannot end the test run.
    std::filesystem::remove_all(root, ec);
  }

  // The member is set before Create, so the first build already has a record to ask for. The
  // checks are EXPECT because gtest's ASSERT macros cannot be used in a function that returns a
  // value; callers see a failed creation as an empty pointer.
  ComPtr<ICampusGroupUserTipCtrl> NewSection(DWORD group = kGroup, DWORD uin = kMember) {
    ComPtr<ICampusGroupUserTipCtrl> made;
    CreatePlatformObject(ICampusGroupUserTipCtrl::iid, ICampusGroupUserTipCtrl::iid, made.put_void());
    if (!made) return made;
    EXPECT_EQ(made->SetMember(group, uin), S_OK);
    EXPECT_EQ(made->Create(host.get(), 0), S_OK);
    return made;
  }
  // Rows count from 1 and the number is added as one digit, so ("TitleStatic", 2) looks up
  // "TipCtrlStackPanel/TitleStatic2".
  ComPtr<IVuElement> At(const std::u16string& name, int n) {
    return kw::vu::FindByPath(ctrl.get(), u"TipCtrlStackPanel/" + name + std::u16string(1, char16_t(u'0' + n)));
  }
  // The visible lines: "1:text(icon file)[photo tips]", a hidden icon as "(-)".
  std::string Rows() {
    std::string out;
    for (int n = 1; n <= 5; ++n) {
      auto icon = At(u"TitlePhoto", n);
      auto text = At(u"TitleStatic", n);
      auto strip = At(u"AlbumStackPanel", n);
      if (!icon || !text || !strip) return "row " + std::to_string(n) + " missing";
      // A hidden text marks an unused row. Its icon and strip must be hidden as well; a leftover
      // from an earlier build shows up as "stray" and fails the comparison, where skipping the row
      // silently would miss it.
      if (Hidden(text.get())) {
        if (!Hidden(icon.get()) || !Hidden(strip.get())) out += " " + std::to_string(n) + ":stray";
        continue;
      }
      std::string image = Prop(icon.get(), "image");
      const size_t slash = image.rfind('\\');
      // The property is a quoted path. After the last backslash come size - slash - 1 characters,
      // and one less drops the closing quote, leaving for example school_edit.png. With no
      // backslash, npos + 1 wraps to 0 and the whole text but its last character is kept.
      image = Hidden(icon.get()) ? "-" : image.substr(slash + 1, image.size() - slash - 2);
      out += (out.empty() ? "" : " ") + std::to_string(n) + ":" + Prop(text.get(), "text") + "(" + image + ")";
      if (!Hidden(strip.get())) out += "[" + StripTips(strip.get()) + "]";
    }
    return out;
  }
  static std::string StripTips(IVuElement* strip) {
    std::string out;
    long count = 0;
    strip->GetChildCount(&count);
    for (long i = 0; i < count; ++i) {
      ComPtr<IVuElement> child;
      strip->GetChildAt(i, child.put());
      // The tips keep the quote marks of the property text, so two photos read as "a","b" and a
      // photo without a tip still shows as an empty pair.
      out += (i ? "," : "") + Prop(child.get(), "tip");
    }
    return out;
  }
  // The index counts the photos in the strip, not those in the record: with p2 uncached, p3 is at
  // index 2. The row counts from 1, the index from 0.
  ComPtr<IVuElement> PhotoAt(int row, long index) {
    ComPtr<IVuElement> child;
    if (auto strip = At(u"AlbumStackPanel", row)) strip->GetChildAt(index, child.put());
    return child;
  }
  static void FireInfoUpdate(DWORD group, DWORD uin, bool album = false) {
    // Calls every registered listener the way a real event would, but with no data, so whatever
    // the section shows afterwards it must have read from the manager again.
    for (const auto& ext : CollectExtensions<ICampusGroupUserInfoEvt>(ICampusGroupUserInfoEvt::iid, nullptr)) {
      if (album)
        ext->OnCampusGroupUserAlbumUpdate(group, uin, nullptr);
      else
        ext->OnCampusGroupUserInfoUpdate(group, uin, nullptr);
    }
  }
  // The pages opened after the first `from`.
  static std::vector<std::string> Opened(size_t from = 0) {
    // The platform's list keeps growing during a test. A test that clicks twice notes its size in
    // between and passes it as `from`, so that the second check does not see the first page again.
    std::vector<std::string> urls;
    const auto opened = kw::OpenedUrls();
    for (size_t i = from; i < opened.size(); ++i)
      urls.push_back(Utf8(opened[i].url) + " level " + std::to_string(opened[i].modifyLevel));
    return urls;
  }
  ComPtr<RecordingReportExt> AddReportExt() {
    auto ext = kw::MakeObject<RecordingReportExt>();
    // Registered at the moment of the call: clicks raised earlier are not in its list.
    kw::GetHostCore()->RegisterSink(IKwDataReportExt::iid, GUID_NULL, nullptr, ext.get());
    return ext;
  }

  std::string root;
  ComPtr<FakeUserInfoMgr> mgr;
  ComPtr<IVuElement> host;
  ComPtr<ICampusGroupUserTipCtrl> ctrl;
};

TEST_F(CampusGroupUserTipCtrlTest, TheRecordChoosesTheLinesAndPhotos) {
  struct Case {
    const char* name;
    std::vector<Title> titles;
    std::vector<Photo> photos;
    // Five units are shared out: a plain line takes one, an album line two. Album, t1, t2 and t3
    // use 2 + 1 + 1 + 1 = 5, so t4 is dropped. A line is still placed while any unit is left, so
    // an album after four plain lines shows although it needs two.
    std::string rows;
  };
  const std::vector<Photo> onePhoto = {{true, u"a"}};
  const std::vector<Case> cases = {
      {"seven plain items: five lines",
       {{1, u"t1"}, {2, u"t2"}, {3, u"t3"}, {4, u"t4"}, {5, u"t5"}, {7, u"t7"}, {8, u"t8"}},
       {},
       "1:\"t1\"(school_addfriend.png) 2:\"t2\"(school_birthday.png) 3:\"t3\"(school_edit.png) "
       "4:\"t4\"(school_daily.png) 5:\"t5\"(school_mood.png)"},
      {"the album line counts two",
       {{11, u"Album"}, {1, u"t1"}, {2, u"t2"}, {3, u"t3"}, {4, u"t4"}},
       onePhoto,
       "1:\"Album\"(school_pototitle.png)[\"a\"] 2:\"t1\"(school_addfriend.png) 3:\"t2\"(school_birthday.png) "
       "4:\"t3\"(school_edit.png)"},
      {"an album without cached photos takes no line",
       {{11, u"Album"}, {3, u"Edited"}},
       {{false, u"a"}, {false, u"b"}},
       "1:\"Edited\"(school_edit.png)"},
      {"an album with no photos at all takes no line", {{11, u"Album"}, {9, u"Star"}}, {}, "1:\"Star\"(school_super.png)"},
      {"types without an icon show their text", {{6, u"six"}, {99, u"other"}, {10, u"bbs"}}, {},
       "1:\"six\"(-) 2:\"other\"(-) 3:\"bbs\"(school_bbs.png)"},
      {"eight photos, one uncached: the first five cached",
       {{11, u"Album"}},
       {{true, u"p0"}, {true, u"p1"}, {false, u"p2"}, {true, u"p3"}, {true, u"p4"}, {true, u"p5"}, {true, u"p6"},
        {true, u"p7"}},
       "1:\"Album\"(school_pototitle.png)[\"p0\",\"p1\",\"p3\",\"p4\",\"p5\"]"},
      {"an album last with one unit left still shows", {{1, u"a"}, {2, u"b"}, {3, u"c"}, {4, u"d"}, {11, u"Album"}},
       onePhoto,
       "1:\"a\"(school_addfriend.png) 2:\"b\"(school_birthday.png) 3:\"c\"(school_edit.png) "
       "4:\"d\"(school_daily.png) 5:\"Album\"(school_pototitle.png)[\"a\"]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new section and a new manager for each case, so no row or photo of the last case can help
    // this one pass.
    TearDown();
    SetUp();
    mgr->Give(kGroup, kMember, c.titles, c.photos);
    ctrl = NewSection();
    ASSERT_TRUE(ctrl);
    EXPECT_EQ(Rows(), c.rows);
  }
}

TEST_F(CampusGroupUserTipCtrlTest, PhotosAreFramedSizedAndScaled) {
  mgr->Give(kGroup, kMember, {{11, u"Album", u"https://campus.test/album", u"All photos"}}, {{true, u"Beach"}});
  ctrl = NewSection();
  auto photo = PhotoAt(1, 0);
  ASSERT_TRUE(photo);
  // The stored path, quoted by the property dump with each backslash doubled: the section passes
  // it on as it is and does not turn it into a file system path.
  EXPECT_EQ(Prop(photo.get(), "image"), "\"UserDataMisc:CampusInfo\\\\AlbumPhoto\\\\P0\"");
  EXPECT_EQ(Prop(photo.get(), "size"), "42x42");
  EXPECT_EQ(Prop(photo.get(), "margins"), "(2,2,2,2)");
  EXPECT_EQ(Prop(photo.get(), "scale"), "1");
  EXPECT_EQ(Prop(photo.get(), "style"), "\"picBorder\"");
  EXPECT_EQ(Prop(photo.get(), "styleFlag"), "1");
  EXPECT_EQ(Prop(photo.get(), "cursor"), "\"hand\"");
  // The title's own tip, "All photos", goes on the text; the photo's tip, "Beach", stays on the
  // photo.
  EXPECT_EQ(Prop(At(u"TitleStatic", 1).get(), "tip"), "\"All photos\"");
}

TEST_F(CampusGroupUserTipCtrlTest, NoRecordOrNoTitlesLeavesTheSectionEmpty) {
  ctrl = NewSection();
  EXPECT_EQ(Rows(), "");
  // One read for the whole build, and not a forced one.
  EXPECT_EQ(mgr->Calls(), std::vector<std::string>{"GetUserInfo(700001, 10001, 0)"});
  TearDown();
  SetUp();
  // The title given here is not stored, because withTitles is false: the record exists but has no
  // title array.
  mgr->Give(kGroup, kMember, {{3, u"Edited"}}, {}, /*withTitles=*/false);
  ctrl = NewSection();
  EXPECT_EQ(Rows(), "");
  TearDown();
  SetUp();
  // Takes the manager service away after SetUp has installed it, so the section has to be built
  // without anyone to ask.
  fakes::MapMissingService(ICampusGroupUserInfoMgr::iid);
  ctrl = NewSection();
  EXPECT_EQ(Rows(), "");
}

TEST_F(CampusGroupUserTipCtrlTest, MissingFieldsShowTheFallbacks) {
  // A title without any field: an empty text, no tool tip, no icon, no address.
  mgr->Give(kGroup, kMember, {{-1, u"", u"", u""}, {11, u"", u"", u""}}, {{true, u"", u""}});
  ctrl = NewSection();
  // The album line stays although it has neither text nor address, because its photo is cached;
  // what decides is the photo, not the fields.
  EXPECT_EQ(Rows(), "1:\"\"(-) 2:\"\"(school_pototitle.png)[\"\"]");
  EXPECT_EQ(Prop(At(u"TitleStatic", 1).get(), "tip"), "\"\"");
  auto report = AddReportExt();
  // The click counts as handled, returning 1, even though there is no address; the empty lists
  // below show that nothing was opened and nothing reported.
  EXPECT_EQ(kw::vu::RaiseEvent(At(u"TitleStatic", 1).get(), 1), 1);
  EXPECT_EQ(kw::vu::RaiseEvent(PhotoAt(2, 0).get(), 0x1003), 1);
  EXPECT_EQ(Opened(), std::vector<std::string>{});
  EXPECT_EQ(report->ids, std::vector<std::string>{});
}

TEST_F(CampusGroupUserTipCtrlTest, ClicksOpenWebAddressesWithTheSignOnlyForOurHosts) {
  struct Case {
    const char* name;
    std::u16string url;
    // An empty list means that the click opens nothing and, for the title, that no report is sent
    // either.
    std::vector<std::string> opened;  // for the title click; a photo with the same address opens the same
  };
  const std::string sign = Utf8(kSign);
  // The sign needs https and a full match of the host, in which upper and lower case are equal;
  // "campus.test.evil" only begins like ours and gets nothing. In the $KEY$ case the sign appears
  // twice, once in place of the placeholder and once in the part added at the end, which always
  // starts with "&".
  const std::vector<Case> cases = {
      {"our host over https", u"https://campus.test/u?id=1",
       {"https://campus.test/u?id=1&clientuin=10000&clientkey=" + sign + " level 2"}},
      {"our host without a query still gets \"&\"", u"https://CAMPUS.test/u",
       {"https://CAMPUS.test/u&clientuin=10000&clientkey=" + sign + " level 2"}},
      {"placeholders in our own address are filled", u"https://campus.test/u?k=$KEY$",
       {"https://campus.test/u?k=" + sign + "&clientuin=10000&clientkey=" + sign + " level 2"}},
      {"our host over http: no sign", u"http://campus.test/u", {"http://campus.test/u level 2"}},
      {"another host: no sign, placeholders kept", u"https://campus.test.evil/u?k=$KEY$",
       {"https://campus.test.evil/u?k=$KEY$ level 2"}},
      {"a file link opens nothing", u"file:///etc/passwd", {}},
      {"a script link opens nothing", u"javascript:alert(1)", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    // The same address is on the album title, the plain title and the photo. The album takes row
    // 1, so the plain title clicked below is in row 2.
    mgr->Give(kGroup, kMember, {{11, u"Album", c.url}, {3, u"Edited", c.url}}, {{true, u"a", c.url}});
    ctrl = NewSection();
    auto first = AddReportExt();
    // Two listeners, to show that the report goes to each one registered and not just to the
    // first.
    auto second = AddReportExt();
    EXPECT_EQ(kw::vu::RaiseEvent(At(u"TitleStatic", 2).get(), 1), 1);
    EXPECT_EQ(Opened(), c.opened);
    const std::vector<std::string> reports =
        c.opened.empty() ? std::vector<std::string>{} : std::vector<std::string>{"B1CF15B2-2518-4234-8DC4-D48061CD9FFB"};
    EXPECT_EQ(first->ids, reports);
    EXPECT_EQ(second->ids, reports);
    // The album photo: the same address rule, no report.
    const size_t before = kw::OpenedUrls().size();
    // Unlike the title, the photo must leave the report lists as they were, which the check on the
    // first listener confirms.
    EXPECT_EQ(kw::vu::RaiseEvent(PhotoAt(1, 0).get(), 0x1003), 1);
    EXPECT_EQ(Opened(before), c.opened);
    EXPECT_EQ(first->ids, reports);
    // The sign never reaches the journal in the clear.
    for (const auto& line : kw::JournalLines()) EXPECT_EQ(line.find(sign), std::string::npos) << line;
  }
}

TEST_F(CampusGroupUserTipCtrlTest, StoredLinksFollowTheAddressRule) {
  // A shared list of addresses, each marked as a web address or not. The web ones must open
  // exactly as stored, with nothing added, so an https address on campus.test does not fit in this
  // list: it would get the sign and no longer match.
  for (const AddressCase& c : HostileAddresses()) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    mgr->Give(kGroup, kMember, {{11, u"Album", c.address}, {3, u"Edited", c.address}}, {{true, u"a", c.address}});
    ctrl = NewSection();
    const std::vector<std::string> opened =
        c.web ? std::vector<std::string>{Utf8(c.address) + " level 2"} : std::vector<std::string>{};
    EXPECT_EQ(kw::vu::RaiseEvent(At(u"TitleStatic", 2).get(), 1), 1);
    EXPECT_EQ(Opened(), opened);
    const size_t before = kw::OpenedUrls().size();
    EXPECT_EQ(kw::vu::RaiseEvent(PhotoAt(1, 0).get(), 0x1003), 1);
    EXPECT_EQ(Opened(before), opened);
  }
}

TEST_F(CampusGroupUserTipCtrlTest, EachStripKeepsTheAddressesOfItsOwnPhotos) {
  // Both album lines show the same two photos, so filling the second strip must not replace the
  // addresses kept for the first. Clicking b in row 1 and a in row 2 would give wrong pages if the
  // strips shared one list.
  mgr->Give(kGroup, kMember, {{11, u"First"}, {11, u"Second"}},
            {{true, u"a", u"https://campus.test/photo/a"}, {true, u"b", u"https://campus.test/photo/b"}});
  ctrl = NewSection();
  EXPECT_EQ(Rows(), "1:\"First\"(school_pototitle.png)[\"a\",\"b\"] 2:\"Second\"(school_pototitle.png)[\"a\",\"b\"]");
  EXPECT_EQ(kw::vu::RaiseEvent(PhotoAt(1, 1).get(), 0x1003), 1);
  EXPECT_EQ(kw::vu::RaiseEvent(PhotoAt(2, 0).get(), 0x1003), 1);
  const std::string suffix = "&clientuin=10000&clientkey=" + Utf8(kSign) + " level 2";
  EXPECT_EQ(Opened(), (std::vector<std::string>{"https://campus.test/photo/b" + suffix,
                                                "https://campus.test/photo/a" + suffix}));
  // A rebuild replaces the photos: the old ones are closed and none of them opens anything.
  auto old = PhotoAt(1, 0);
  // The record is unchanged, yet the event must still replace the photo elements.
  FireInfoUpdate(kGroup, kMember);
  // `old` holds a reference, so the old element stays alive and its address cannot be reused;
  // different pointers therefore mean different elements.
  EXPECT_NE(PhotoAt(1, 0).get(), old.get());
  const size_t before = kw::OpenedUrls().size();
  // A closed element does not handle the event, hence 0, while its replacement returns 1 and opens
  // the page for photo a.
  EXPECT_EQ(kw::vu::RaiseEvent(old.get(), 0x1003), 0);
  EXPECT_EQ(kw::vu::RaiseEvent(PhotoAt(1, 0).get(), 0x1003), 1);
  EXPECT_EQ(Opened(before), std::vector<std::string>{"https://campus.test/photo/a" + suffix});
}

TEST_F(CampusGroupUserTipCtrlTest, OnlyTheMembersOwnUpdatesRebuild) {
  ctrl = NewSection();
  EXPECT_EQ(Rows(), "");
  // Records exist for all three members before any event is sent, so a rebuild for the wrong group
  // or member would have a line to show and would be caught.
  mgr->Give(kGroup, kMember, {{3, u"Edited", u"https://campus.test/t", u"Yours"}}, {});
  mgr->Give(kGroup + 1, kMember, {{4, u"Other group"}}, {});
  mgr->Give(kGroup, kMember + 1, {{5, u"Other member"}}, {});
  // Drops the read made while the section was built. The empty log further down then proves that
  // foreign updates do not even cause a read, which the empty rows alone would not.
  mgr->ClearCalls();
  FireInfoUpdate(kGroup + 1, kMember);
  FireInfoUpdate(kGroup, kMember + 1);
  FireInfoUpdate(kGroup, kMember + 1, /*album=*/true);
  EXPECT_EQ(Rows(), "");
  EXPECT_EQ(mgr->Calls(), std::vector<std::string>{});
  FireInfoUpdate(kGroup, kMember);
  // The section was built without a record and stayed registered, so the first data to arrive
  // fills it.
  EXPECT_EQ(Rows(), "1:\"Edited\"(school_edit.png)");
  EXPECT_EQ(Prop(At(u"TitleStatic", 1).get(), "tip"), "\"Yours\"");
  // A photo arriving rebuilds too; row 1 now shows an item without a tip and keeps none.
  mgr->Give(kGroup, kMember, {{11, u"Album"}, {3, u"Edited"}}, {{true, u"a"}});
  FireInfoUpdate(kGroup, kMember, /*album=*/true);
  EXPECT_EQ(Rows(), "1:\"Album\"(school_pototitle.png)[\"a\"] 2:\"Edited\"(school_edit.png)");
  EXPECT_EQ(Prop(At(u"TitleStatic", 1).get(), "tip"), "\"\"");
  // Gone, the section hears nothing more.
  ctrl = nullptr;
  // The host is closed and let go along with our own reference; a section still registered after
  // that would appear in the list checked below.
  ASSERT_EQ(host->Close(), S_OK);
  host = nullptr;
  EXPECT_TRUE(CollectExtensions<ICampusGroupUserInfoEvt>(ICampusGroupUserInfoEvt::iid, nullptr).empty());
}

TEST_F(CampusGroupUserTipCtrlTest, TheDesiredSizeIsTheLineStacks) {
  ctrl = NewSection();
  ComPtr<IVuDesiredSize> desired;
  ASSERT_EQ(ctrl->QueryInterface(IVuDesiredSize::iid, desired.put_void()), S_OK);
  SIZE size{};
  EXPECT_EQ(desired->GetDesiredSize(300, 400, &size), S_OK);
  // The section has no record and shows no line, yet asks for 230 by 150: neither nothing nor the
  // 300 by 400 it is offered.
  EXPECT_EQ(size.cx, 230);
  EXPECT_EQ(size.cy, 150);
  // Without its markup the section has no stack to ask.
  ComPtr<ICampusGroupUserTipCtrl> bare;
  // Only created, without SetMember or Create, so no elements exist below it and the size request
  // has to fail rather than use a missing stack.
  ASSERT_TRUE(CreatePlatformObject(ICampusGroupUserTipCtrl::iid, ICampusGroupUserTipCtrl::iid, bare.put_void()));
  ASSERT_EQ(bare->QueryInterface(IVuDesiredSize::iid, desired.put_void()), S_OK);
  EXPECT_EQ(desired->GetDesiredSize(300, 400, &size), E_INVALIDARG);
}

}  // namespace
