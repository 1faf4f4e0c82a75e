/*
 * Tests the toolbar information manager: it parses the configuration document into buttons and
 * default lists, hands out records and list copies, and keeps each group's own list and time stamp
 * in the user storage. An ask on an empty model parses the document first, so many tests only set
 * a document and ask. Later document changes are seen only after a direct parse or a matching
 * update call. The manager is made by its class factory and used both through its interface and
 * through a plain pointer for the methods the tests call directly.
 */
#include <map>
#include <optional>

#include "Frame/PlatformCore.h"
#include "GToolbar/GToolbarInfoMgr.h"
#include "GToolbarTestSupport.h"
#include "kw/services/KwUserStorage.h"

namespace gtb {
namespace {

using kw::ComPtr;

class InfoMgrTest : public ToolbarTest {
 protected:
  void SetUp() override {
    ToolbarTest::SetUp();
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(S_OK, DllGetClassObject(CLSID_GToolbarInfoMgr, IClassFactory::iid, factory.put_void()));
    ASSERT_EQ(S_OK, factory->CreateInstance(nullptr, IGToolbarInfoMgr::iid, itf.put_void()));
    // Only itf owns the object. This pointer refers to the same one, relies on the factory making
    // exactly this class, and is not to be used once itf is reset.
    mgr = static_cast<CGToolbarInfoMgr*>(itf.get());
  }
  void TearDown() override {
    itf.reset();
    ToolbarTest::TearDown();
  }

  // Asks without the icon test, so the record is shown as stored. The result code is dropped: a
  // null record means that the button is not there.
  ComPtr<IKwData> Button(WORD id) {
    ComPtr<IKwData> record;
    itf->GetButtonData(id, record.put(), FALSE);
    return record;
  }
  // Any failure becomes "fail", which cannot be mistaken for an empty list, "[]".
  std::string List(DWORD uin, BOOL defaultOnly = FALSE) {
    ComPtr<IKwArray> list;
    if (FAILED(itf->GetGToolbarData(uin, defaultOnly, list.put()))) return "fail";
    return kw::DumpKwArray(list.get());
  }
  static ComPtr<IKwArray> Entries(const char* text) { return kw::ParseKwArray(text).value; }

  ComPtr<IGToolbarInfoMgr> itf;
  CGToolbarInfoMgr* mgr = nullptr;
};

TEST_F(InfoMgrTest, ParseStoresButtonsByIdAndChecksTheirParts) {
  SetDocument(kDocument);
  ASSERT_TRUE(mgr->ParseXmlConfigData());
  struct Row {
    WORD id;
    // Stored without a text gives "", as for 9 and 11; not stored at all gives nullopt.
    std::optional<std::string> text;  // nullopt: not stored
  };
  // 65537 cut to 16 bits would be 1, so button 1 must be missing. 0 lies outside the range as
  // well.
  const Row rows[] = {{3, "Album"}, {5, "More"}, {7, "Seven"}, {9, ""}, {11, ""}, {1, std::nullopt},
                      {0, std::nullopt}};
  for (const Row& row : rows) {
    ComPtr<IKwData> b = Button(row.id);
    EXPECT_EQ(row.text.has_value(), b != nullptr) << row.id;
    if (b && row.text) { EXPECT_EQ(*row.text, Text(b.get(), u"text")) << row.id; }
  }
  // "65537" does not stand in for button 1, and every skipped id is logged.
  EXPECT_TRUE(Logged("[EXCEPTION] button id [65537] is not in 1..65535, skipped"));
  EXPECT_TRUE(Logged("[EXCEPTION] button id [abc] is not in 1..65535, skipped"));
  // A 38-character guid stays; others get a new one.
  EXPECT_EQ("{this text has exactly thirty-eight c}", Text(Button(11).get(), u"guid"));
  EXPECT_EQ(38u, Text(Button(3).get(), u"guid").size());
  // The extension button gets no icon test and its menu is not read.
  EXPECT_EQ("", Text(Button(9).get(), u"iconFile"));
  ComPtr<IKwArray> extItems;
  Button(9)->GetArray(u"m", extItems.put());
  ComPtr<IKwData> item91;
  extItems->GetData(0, item91.put());
  EXPECT_EQ("", Text(item91.get(), u"guid"));
  // A drop-down's items are checked, except the inert one.
  ComPtr<IKwArray> items;
  ASSERT_EQ(S_OK, itf->GetMenuData(5, items.put()));
  long count = 0;
  items->GetCount(&count);
  // An ASSERT, because the three guids are read by index below.
  ASSERT_EQ(3, count);
  std::vector<std::string> guids;
  for (long i = 0; i < count; ++i) {
    ComPtr<IKwData> item;
    items->GetData(i, item.put());
    guids.push_back(Text(item.get(), u"guid"));
  }
  EXPECT_EQ(38u, guids[0].size());
  EXPECT_EQ(38u, guids[1].size());
  EXPECT_EQ("", guids[2]);
  // Button 7 has no drop-down, so asking for its menu fails and gives no empty list.
  EXPECT_EQ(E_FAIL, itf->GetMenuData(7, items.put()));
}

// There are two kinds of useless document. One with its data nodes in place but no entries parses
// as TRUE, while a broken one, a foreign root or an empty root gives FALSE. In either case the
// earlier buttons and lists stay.
TEST_F(InfoMgrTest, ADocumentWithoutEntriesKeepsThePreviousLists) {
  SetDocument(kDocument);
  ASSERT_TRUE(mgr->ParseXmlConfigData());
  SetDocument(R"(<dataroot><data type="btndata"/><data type="default_gtb"/></dataroot>)");
  EXPECT_TRUE(mgr->ParseXmlConfigData());
  EXPECT_TRUE(Logged("[EXCEPTION] get xml node list failed!"));
  EXPECT_NE(nullptr, Button(3));
  EXPECT_EQ("[{id:\"3\", visible:\"1\"}, {id:\"5\", visible:\"1\"}, {id:\"7\", visible:\"0\"}]", List(kGroup, TRUE));
  // Broken, foreign or empty documents change nothing either.
  for (const char* doc : {"<dataroot><data", "<other><data type=\"btndata\"><b id=\"4\"/></data></other>", "<dataroot/>"}) {
    SetDocument(doc);
    EXPECT_FALSE(mgr->ParseXmlConfigData()) << doc;
    EXPECT_NE(nullptr, Button(3)) << doc;
  }
  EXPECT_TRUE(Logged("[EXCEPTION] can not convert GToolbarCfg xml config to kwdata!"));
  EXPECT_TRUE(Logged("[EXCEPTION] xml root node name is not match!"));
  EXPECT_TRUE(Logged("[EXCEPTION] get xml data node list failed!"));
}

// A group's own stored list comes first, otherwise a copy of the default for its kind: kGroup and
// kCampus get different ones.
TEST_F(InfoMgrTest, TheListOfAGroupIsItsOwnOrACopyOfTheDefault) {
  SetDocument(kDocument);
  const std::string ordinary = "[{id:\"3\", visible:\"1\"}, {id:\"5\", visible:\"1\"}, {id:\"7\", visible:\"0\"}]";
  EXPECT_EQ(ordinary, List(kGroup));
  EXPECT_EQ("[{id:\"7\", visible:\"1\"}]", List(kCampus));
  ASSERT_TRUE(mgr->SetCustomGToolbarData(kGroup, Entries("[{id:\"9\", visible:\"1\", privilege:\"0\"}]").get()));
  EXPECT_EQ("[{id:\"9\", visible:\"1\", privilege:\"0\"}]", List(kGroup));
  // Asking for the default only passes over the stored list.
  EXPECT_EQ(ordinary, List(kGroup, TRUE));
  // An empty list is stored without complaint but counts as none when read, so the group gets its
  // default back.
  ASSERT_TRUE(mgr->SetCustomGToolbarData(kGroup, Entries("[]").get()));
  EXPECT_EQ(ordinary, List(kGroup));
  EXPECT_TRUE(Logged("[EXCEPTION] CustomGToolbarData has no button(s)!"));
  // The copy handed out is the caller's.
  ComPtr<IKwArray> copy;
  itf->GetGToolbarData(kCampus, FALSE, copy.put());
  // Clearing the returned array must not empty the manager's own list, which the next ask shows.
  copy->Clear();
  EXPECT_EQ("[{id:\"7\", visible:\"1\"}]", List(kCampus));
  EXPECT_EQ(E_INVALIDARG, itf->GetGToolbarData(0, FALSE, copy.put()));
  EXPECT_EQ(E_INVALIDARG, itf->GetGToolbarData(kGroup, FALSE, nullptr));
}

TEST_F(InfoMgrTest, WithoutADocumentThereIsNoList) {
  EXPECT_EQ("fail", List(kGroup));
  EXPECT_TRUE(Logged("[EXCEPTION] Query CSC config(7, 5) failed!"));
  EXPECT_TRUE(Logged("[EXCEPTION] GetDefaultGToolbarData fail!!!!!!!!!"));
  ComPtr<IKwData> none;
  // With no document the ask fails, and the failure is not remembered.
  EXPECT_EQ(E_FAIL, itf->GetButtonData(3, none.put(), TRUE));
  // The next ask reads the document again.
  SetDocument(kDocument);
  EXPECT_NE(nullptr, Button(3));
}

TEST_F(InfoMgrTest, OnlyAnUpdateOfTheToolbarItemParsesAgain) {
  SetDocument(kDocument);
  ASSERT_NE(nullptr, Button(3));
  SetDocument(R"(<dataroot><data type="btndata"><b id="4" text="Four"/></data></dataroot>)");
  // The new document is already set, so finding button 3 afterwards proves that neither call
  // parsed. One differs in the second number, the other in the third.
  EXPECT_EQ(E_INVALIDARG, mgr->OnConfigUpdate(7, 6, 1));
  EXPECT_EQ(E_INVALIDARG, mgr->OnConfigUpdate(7, 5, 2));
  EXPECT_NE(nullptr, Button(3));
  // Through the registered sink, as the service announces it.
  for (const auto& sink : kw::GetRegisteredSinks<ICommonServerConfigEvt>(ICommonServerConfigEvt::iid, GUID_NULL))
    EXPECT_EQ(S_OK, sink->OnConfigUpdate(7, 5, 1));
  // The parse replaces the buttons and does not merge them: 3 is gone and 4 is there.
  EXPECT_EQ(nullptr, Button(3));
  EXPECT_EQ("Four", Text(Button(4).get(), u"text"));
  EXPECT_TRUE(Logged("On_CSC_ConfigUpdate"));
}

// The two keys use the group's uin, 1001, while the log lines use its code, 5001.
TEST_F(InfoMgrTest, TheStoreKeysHoldLocaleAndGroupUin) {
  ASSERT_TRUE(mgr->SetCustomGToolbarData(kGroup, Entries("[{id:\"3\"}]").get()));
  ASSERT_TRUE(mgr->SetToolbarCfgTimeStamp(kGroup, 77));
  EXPECT_EQ(77u, mgr->GetToolbarCfgTimeStamp(kGroup));
  ComPtr<IKwUserStorage> storage;
  ASSERT_TRUE(GetPlatformService(IKwUserStorage::iid, storage.put()));
  ComPtr<IKwStorageNode> node;
  // Reads the node straight from the storage, so key names and value types are checked and not
  // just what the manager reads back.
  storage->OpenNode(u"GroupToolbar", 0, 1, node.put());
  ComPtr<IKwData> values;
  node->GetValues(values.put());
  EXPECT_EQ("{cfg_2052_1001:[{id:\"3\"}], ts_2052_1001:77}", kw::DumpKwData(values.get()));
  // Removing the list leaves the time stamp: the two are stored under separate keys.
  EXPECT_TRUE(mgr->RemoveCustomGToolbarData(kGroup));
  EXPECT_EQ(77u, mgr->GetToolbarCfgTimeStamp(kGroup));
  EXPECT_TRUE(Logged("get group 5001 custom toolbar time stamp: 77"));
  EXPECT_FALSE(Logged("get no group 5001 get custom toolbar time stamp"));
  EXPECT_TRUE(Logged("success to set group 5001 custom toolbar time stamp: 77"));
  // Every store line names the group by its code.
  ComPtr<IKwArray> stored;
  EXPECT_FALSE(mgr->GetCustomGToolbarData(kGroup, stored.put()));
  EXPECT_TRUE(mgr->SetCustomGToolbarData(kGroup, Entries("[{id:\"5\"}]").get()));
  EXPECT_TRUE(mgr->GetCustomGToolbarData(kGroup, stored.put()));
  // A group without a stamp gives 0, with a log line of its own.
  EXPECT_EQ(0u, mgr->GetToolbarCfgTimeStamp(kCampus));
  for (const char* line : {"set group 5001 custom toolbar data", "remove group 5001 custom toolbar data",
                           "get no group 5001 get custom toolbar data", "get group 5001 custom toolbar data",
                           "get no group 5002 get custom toolbar time stamp"})
    EXPECT_TRUE(Logged(line)) << line;
}

// A guid of exactly 38 characters is kept; any other length gets a new one.
TEST_F(InfoMgrTest, OnlyA38CharacterGuidIsKept) {
  // One character below, exactly at and one above the length that is kept.
  const std::string g37(37, 'x'), g38(38, 'x'), g39(39, 'x');
  SetDocument(("<dataroot><data type=\"btndata\"><b id=\"1\"/><b id=\"2\" guid=\"" + g37 +
               "\"/><b id=\"3\" guid=\"" + g38 + "\"/><b id=\"4\" guid=\"" + g39 + "\"/></data></dataroot>")
                  .c_str());
  ASSERT_TRUE(mgr->ParseXmlConfigData());
  // Button 1 has no guid at all, 2 has 37 characters and 4 has 39. Each gets a new one in braces.
  for (WORD id : {1, 2, 4}) {
    const std::string guid = Text(Button(id).get(), u"guid");
    EXPECT_EQ(38u, guid.size()) << id;
    EXPECT_EQ('{', guid.front()) << id;
  }
  EXPECT_EQ(g38, Text(Button(3).get(), u"guid"));
}

// The first ask on an empty model parses, which tests every icon once; the ask adds no second test.
TEST_F(InfoMgrTest, TheParsingAskMakesNoSecondIconTest) {
  SetDocument(kDocument);
  // Counts the exact log line for button 3, so the tests of other icons during the parse do not
  // add to it.
  auto tests = [] {
    int n = 0;
    for (const auto& line : ToolbarLog()) n += line == "CheckIcon(BtnId[3] MenuId[0] VerId[2])";
    return n;
  };
  ComPtr<IKwData> record;
  ASSERT_EQ(S_OK, itf->GetButtonData(3, record.put(), TRUE));
  // The parse made this one test. The next ask with TRUE makes the second, and the ask with FALSE
  // makes none.
  EXPECT_EQ(1, tests());
  ASSERT_EQ(S_OK, itf->GetButtonData(3, record.put(), TRUE));
  EXPECT_EQ(2, tests());
  ASSERT_EQ(S_OK, itf->GetButtonData(3, record.put(), FALSE));
  EXPECT_EQ(2, tests());
}

// An icon put in place after a parse is found when a button is asked for with its icon tested.
TEST_F(InfoMgrTest, AnIconPutInPlaceAfterTheParseIsFound) {
  SetDocument(kDocument);
  ASSERT_TRUE(mgr->ParseXmlConfigData());
  // No icon file exists during the parse, so the stored record names the default picture.
  EXPECT_EQ("platformres:\\ChatFrame\\Group\\Icons\\TopToolbar\\default_btn.png", Text(Button(3).get(), u"iconFile"));
  WriteResource(BuiltinIcon("b3m0_2.png"), OnePixelPng());
  ComPtr<IKwData> record;
  // TRUE is what matters here: it tests the icon again and updates the record without a new parse.
  ASSERT_EQ(S_OK, itf->GetButtonData(3, record.put(), TRUE));
  EXPECT_EQ("platformres:\\ChatFrame\\Group\\Icons\\TopToolbar\\b3m0_2.png", Text(record.get(), u"iconFile"));
}

}  // namespace
}  // namespace gtb
