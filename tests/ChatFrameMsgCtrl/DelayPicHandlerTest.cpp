// Delayed pictures: marking pictures that came without data, the click route with its pass-on
// rules, the fetch and its retry rule for error 600, and the save path a click cannot choose.
#include <vector>

#include "ChatFrame/Group/Handler/DelayPic/DelayPicHandler.h"
#include "ChatFrameMsgCtrl/MsgTestSupport.h"
#include "kw/basalt/GroupPic.h"
#include "kw/basalt/MsgPack.h"
#include "kw/plinth/FS.h"
#include "kw/plinth/KwTimer.h"
#include "kw/services/DataRouteCenter.h"
#include "kw/services/GroupFileCenter.h"

namespace msgtest {
namespace {

constexpr GUID kPicA = "{11111111-2222-3333-4444-555555555555}"_guid;
constexpr GUID kPicB = "{66666666-7777-8888-9999-AAAAAAAAAAAA}"_guid;
const std::u16string kPathA = u"UserDataImage:Group\\a.gif";

// An element of a received pack: 1 text, 3 a picture with its identifier and file path.
struct Element {
  DWORD kind = KWMSG_ELEMENT_TEXT;
  GUID picId = GUID_NULL;
  std::u16string path;
};

ComPtr<IKwMsgPack> MakePack(const std::vector<Element>& elements) {
  ComPtr<IKwMsgPack> pack;
  Util::Msg::CreateMsgPack(pack.put());
  for (const Element& e : elements) {
    if (e.kind == KWMSG_ELEMENT_TEXT) {
      ComPtr<IKwMsgTextElement> text;
      pack->AppendElement(e.kind, IKwMsgTextElement::iid, text.put_void());
      text->SetText(u"look");
      continue;
    }
    ComPtr<IKwMsgImageElement> image;
    pack->AppendElement(e.kind, IKwMsgImageElement::iid, image.put_void());
    image->SetImagePath(e.path.c_str());
    image->SetPicGuid(e.picId);
  }
  return pack;
}

class DelayPicTest : public MsgTest {
 protected:
  void SetUp() override {
    MsgTest::SetUp();
    handler = kw::MakeObject<CDelayPicHandler>();
    ComPtr<IRbChatFrameType> type;
    kw::chatframe::CreateChatFrameType(1, kGroup, IRbChatFrameType::iid, type.put_void());
    handler->Attach(type.get());
  }
  void TearDown() override {
    handler = nullptr;
    MsgTest::TearDown();
  }

  // A message whose pack holds the elements and whose picture list names kPicA.
  ComPtr<IKwMsgPack> Receive(const std::vector<Element>& elements) {
    ComPtr<IKwMsgPack> pack = MakePack(elements);
    ComPtr<IKwData> item = kw::MakeRecord({{u"dwFileId", DWORD(77)}});
    item->SetGuid(u"guidPic", kPicA);
    ComPtr<IKwData> data = kw::MakeRecord({{u"arGroupPicInfo", kw::MakeList({item})}});
    ComPtr<IKwData> message = kw::MakeRecord({});
    message->SetInterface(u"iMsgData", data.get());
    message->SetInterface(u"iMsgPack", pack.get());
    EXPECT_EQ(handler->OnRecvMessage(message.get()), S_OK);
    return pack;
  }

  // A click routed as the host routes it; the link's item names clickPath.
  HRESULT Click(GUID link, DWORD msg = 0x6D, kw::KwValue taken = DWORD(0), std::u16string clickPath = {}) {
    ComPtr<IKwData> data = kw::MakeRecord({{u"dwMsg", msg}});
    data->SetGuid(u"guidLink", link);
    if (!clickPath.empty())
      data->SetInterface(u"pIDataInfo", kw::MakeRecord({{u"strFinalPicPath", clickPath}}).get());
    ComPtr<IKwData> state = kw::MakeRecord({{u"bClickLinkProc", taken}});
    ComPtr<IDataRouteCenter> center;
    GetPlatformService(IDataRouteCenter::iid, center.put());
    return center->RouteData(u"strLinkRouteName", data.get(), state.get());
  }

  // The chat-frame events the window heard, by number.
  static std::vector<std::string> Events() {
    std::vector<std::string> out;
    for (const auto& line : kw::JournalLines("chatframe.event")) out.push_back(line.substr(5, 3));
    return out;
  }

  ComPtr<CDelayPicHandler> handler;
};

TEST_F(DelayPicTest, PicturesWithoutDataGetThePlaceholder) {
  kw::SetBundleString(u"platform:CF_GETGROUPPIC_TIP", u"Click to get the picture");
  ComPtr<IKwMsgPack> pack =
      Receive({{1, GUID_NULL, u""}, {3, kPicA, kPathA}, {3, kPicB, u"UserDataImage:Group\\b.gif"}, {3, kPicA, kPathA}});
  const std::string placeholder =
      "image(\"UserDataImage:Group\\\\a.gif\" pic {11111111-2222-3333-4444-555555555555} "
      "shows \"platformres:ChatFrame\\\\Group\\\\manualGet.gif\" tip \"Click to get the picture\" "
      "link {B65273BD-E43B-4B7E-96AD-9526FE17BCA0} platform {strFinalPicPath:\"UserDataImage:Group\\\\a.gif\"})";
  EXPECT_EQ(kw::DumpMsgPack(pack.get()),
            "{} text(\"look\") " + placeholder +
                " image(\"UserDataImage:Group\\\\b.gif\" pic {66666666-7777-8888-9999-AAAAAAAAAAAA}) " + placeholder);
  // Two copies are pending: the first completion leaves the second.
  kw::ScriptGroupFileFetches({0, 0});
  Click(kPicA);
  kw::Scheduler::RunUntilQuiet();
  EXPECT_EQ(Events(), (std::vector<std::string>{"111", "163", "110", "163"}));
  kw::JournalClear();
  FS::DeleteFileW(kPathA.c_str());
  Click(kPicA);
  kw::Scheduler::RunUntilQuiet();
  EXPECT_EQ(Events(), (std::vector<std::string>{"111", "163", "110", "163"}));
  kw::JournalClear();
  Click(kPicA);
  EXPECT_TRUE(Events().empty()) << "no copy is pending any more";
}

TEST_F(DelayPicTest, MessagesWithoutPicturesOrPack) {
  ComPtr<IKwData> message = kw::MakeRecord({});
  EXPECT_EQ(handler->OnRecvMessage(nullptr), S_OK);
  EXPECT_EQ(handler->OnRecvMessage(message.get()), S_OK);
  message->SetInterface(u"iMsgData", kw::MakeRecord({{u"arGroupPicInfo", kw::MakeList({})}}).get());
  EXPECT_EQ(handler->OnRecvMessage(message.get()), E_INVALIDARG);
}

TEST_F(DelayPicTest, FetchRetriesAfterError600) {
  struct Row {
    std::vector<DWORD> outcomes;
    size_t fetches;
    std::vector<std::string> fails;
  };
  const Row rows[] = {
      {{600, 600, 0}, 3, {"#1 600", "#2 600"}},
      {{600, 600, 600, 600, 0}, 4, {"#1 600", "#2 600", "#3 600", "#4 600"}},
      {{601, 0}, 1, {"#1 601"}},
      {{0}, 1, {}},
  };
  for (const Row& row : rows) {
    SetUp();
    Receive({{3, kPicA, kPathA}});
    kw::ScriptGroupFileFetches(row.outcomes);
    kw::JournalClear();
    EXPECT_EQ(Click(kPicA), S_OK);
    kw::Scheduler::RunUntilQuiet();
    EXPECT_EQ(kw::JournalLines("filecenter.fetch").size(), row.fetches);
    EXPECT_EQ(kw::JournalLines("filecenter.fail"), row.fails);
    // Success or the final failure completes the picture once.
    EXPECT_EQ(Events(), (std::vector<std::string>{"111", "163", "110", "163"}));
    TearDown();
  }
}

TEST_F(DelayPicTest, EveryClickIsPassedOn) {
  Receive({{3, kPicA, kPathA}});
  struct Row {
    const char* what;
    GUID link;
    DWORD msg;
    kw::KwValue taken;
    size_t events;
  };
  // The route state's flag is read in whichever kind the filter before wrote it.
  const Row rows[] = {
      {"taken by an earlier filter", kPicA, 0x6D, DWORD(1), 0},
      {"taken by an earlier filter, as a BOOL", kPicA, 0x6D, true, 0},
      {"taken by an earlier filter, as an INT", kPicA, 0x6D, 1, 0},
      {"the pass-through link", LinkClickData::kLinkPassThrough, 0x6D, DWORD(0), 0},
      {"another kind of click", kPicA, 0x202, DWORD(0), 0},
      {"no such picture", kPicB, 0x6D, DWORD(0), 0},
      {"a pending picture", kPicA, 0x6D, DWORD(0), 2},
      {"a pending picture, flag clear as a BOOL", kPicA, 0x6D, false, 2},
  };
  for (const Row& row : rows) {
    kw::JournalClear();
    EXPECT_EQ(Click(row.link, row.msg, row.taken), S_OK) << row.what;
    EXPECT_EQ(Events().size(), row.events) << row.what;
    EXPECT_EQ(kw::JournalLines("route.end").size(), 1u) << row.what << ": the click reaches the route's end";
  }
  // A picture already at its path is complete without a fetch.
  kw::Scheduler::RunUntilQuiet();
  kw::JournalClear();
  Receive({{3, kPicA, kPathA}});
  Click(kPicA);
  EXPECT_TRUE(kw::JournalLines("filecenter.fetch").empty());
  EXPECT_EQ(Events(), (std::vector<std::string>{"111", "163", "110", "163"}));
}

// A center that takes or refuses each fetch as told and answers only when the test calls the handler.
class TakingCenter : public kw::HostObject<IGroupFileCenter> {
 public:
  HRESULT FetchGroupFile(DWORD, DWORD, DWORD, DWORD, BSTR, DWORD, DWORD, DWORD, const BYTE*, IKwGroupGetFileSink*,
                         DWORD* cookie) override {
    ++calls;
    const HRESULT hr = results.empty() ? S_OK : results.front();
    if (!results.empty()) results.erase(results.begin());
    if (SUCCEEDED(hr)) *cookie = ++lastCookie;
    return hr;
  }
  std::vector<HRESULT> results;
  int calls = 0;
  DWORD lastCookie = 40;
};

TEST_F(DelayPicTest, ClicksThatSendNothingLeaveThePicturePending) {
  struct Row {
    const char* what;
    bool center;
    int translateFailures;
  } rows[] = {{"no file center", false, 0}, {"an item the platform cannot read", true, 1}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    SetUp();
    if (!row.center) kw::MapService(IGroupFileCenter::iid, [](REFIID, void**) { return E_NOINTERFACE; });
    kw::FailNextGroupPicTranslations(row.translateFailures);
    Receive({{3, kPicA, kPathA}});
    kw::JournalClear();
    EXPECT_EQ(Click(kPicA), S_OK);
    kw::Scheduler::RunUntilQuiet();
    EXPECT_TRUE(kw::JournalLines("filecenter.fetch").empty());
    EXPECT_EQ(Events(), (std::vector<std::string>{"111", "163"}));
    EXPECT_EQ(kw::JournalLines("route.end").size(), 1u);
    // Still pending: the next click, with the center back, fetches it.
    kw::RegisterGroupFileCenter();
    kw::JournalClear();
    Click(kPicA);
    kw::Scheduler::RunUntilQuiet();
    EXPECT_EQ(kw::JournalLines("filecenter.fetch").size(), 1u);
    EXPECT_EQ(Events(), (std::vector<std::string>{"111", "163", "110", "163"}));
    TearDown();
  }
}

TEST_F(DelayPicTest, UnknownCookiesAndARefusedRepeat) {
  auto center = kw::MakeObject<TakingCenter>();
  kw::MapService(IGroupFileCenter::iid, [center](REFIID riid, void** ppv) { return center->QueryInterface(riid, ppv); });
  Receive({{3, kPicA, kPathA}});
  Click(kPicA);
  ASSERT_EQ(center->calls, 1);
  kw::JournalClear();
  // Cookies the handler never got change nothing.
  EXPECT_EQ(handler->OnSucceed(99), S_OK);
  EXPECT_EQ(handler->OnFail(99, 601, 0), S_OK);
  EXPECT_EQ(handler->OnFail(99, 600, 0), S_OK);
  EXPECT_TRUE(Events().empty());
  EXPECT_EQ(center->calls, 1);
  // Error 600 asks again; a repeat the center refuses ends the picture as a final failure would.
  center->results = {E_FAIL};
  EXPECT_EQ(handler->OnFail(41, 600, 0), S_OK);
  EXPECT_EQ(center->calls, 2);
  EXPECT_EQ(Events(), (std::vector<std::string>{"110", "163"}));
  // The old cookie is gone, and the picture is no longer pending.
  kw::JournalClear();
  EXPECT_EQ(handler->OnSucceed(41), S_OK);
  Click(kPicA);
  EXPECT_TRUE(Events().empty());
  EXPECT_EQ(center->calls, 2);
}

TEST_F(DelayPicTest, TheClickCannotChooseTheSavePath) {
  Receive({{3, kPicA, kPathA}});
  kw::JournalClear();
  Click(kPicA, 0x6D, DWORD(0), u"UserDataRoot:..\\..\\evil.exe");
  EXPECT_EQ(kw::JournalLines("filecenter.fetch"),
            std::vector<std::string>{"#1 group 5001 \"UserDataImage:Group\\a.gif\""});
  kw::Scheduler::RunUntilQuiet();
}

// A message that names a path outside the picture folder: the picture is refused before it becomes
// pending, so it keeps its own look and a click on it tells nobody that it is being fetched.
TEST_F(DelayPicTest, APictureOutsideThePictureFolderIsNeitherMarkedNorPending) {
  ComPtr<IKwMsgPack> pack = Receive({{3, kPicA, u"UserDataRoot:evil.exe"}});
  EXPECT_EQ(kw::DumpMsgPack(pack.get()),
            "{} image(\"UserDataRoot:evil.exe\" pic {11111111-2222-3333-4444-555555555555})");
  Click(kPicA);
  EXPECT_TRUE(kw::JournalLines("filecenter.fetch").empty());
  EXPECT_TRUE(Events().empty());
}

TEST_F(DelayPicTest, ThePictureObjectIsAnAddressDuringTheEvent) {
  Receive({{3, kPicA, kPathA}});
  kw::JournalClear();
  Click(kPicA);
  const auto events = kw::JournalLines("chatframe.event");
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events[1], "view 163 {guidPic:{11111111-2222-3333-4444-555555555555}, "
                       "guid:{11111111-2222-3333-4444-555555555555}, dwPicObj:\"address\"}");
  // The fetch done: the picture's status is 7.
  kw::Scheduler::RunUntilQuiet();
  const auto done = kw::JournalLines("chatframe.event");
  ASSERT_EQ(done.size(), 4u);
  EXPECT_EQ(done[2], "view 110 {guidPic:{11111111-2222-3333-4444-555555555555}, cImageStatus:7}");
}

}  // namespace
}  // namespace msgtest
