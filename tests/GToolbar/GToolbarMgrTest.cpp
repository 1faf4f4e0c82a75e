/*
 * Builds a group's tool bar inside a test host and checks the result from outside, through the
 * element tree, the log, the journals and the opened URLs. A document supplies the button records,
 * the group's own list picks and numbers them, and the manager turns both into elements, while the
 * extension logic adds items for the enabled extension ids. The fixture maps the services before a
 * test asks for a bar, because the manager reaches the button data and the extension logic through
 * those mappings. Further tests call the comparators, the menu building and the icon update
 * directly, and the last group drives the extension logic without the manager.
 */
#include <iostream>

#include "Frame/PlatformCore.h"
#include "GToolbar/GToolbarActionMgr.h"
#include "GToolbar/GToolbarInfoMgr.h"
#include "GToolbar/GToolbarMgr.h"
#include "GToolbar/GroupToolbarExtLogic.h"
#include "GToolbarTestSupport.h"
#include "kw/rbutil/SignAndUrl.h"
#include "kw/vu/VuHost.h"
#include "kw/vu/VuToolbarExtLogic.h"

namespace gtb {
namespace {

using kw::ComPtr;

// AddExtensions registers under this id and NewLogic hands the same id to the logic; with two
// different ids the logic would find no extensions to switch on or off.
constexpr GUID kPoint = "{D7CEB4CB-9D08-4FCD-95F4-276829B30B66}"_guid;
// Written out again as the param of button 9 in the document, so that entry enables this extension
// and leaves the other two disabled.
constexpr GUID kExtX = "{11111111-2222-3333-4444-555555555555}"_guid;
constexpr GUID kExtY = "{22222222-2222-3333-4444-555555555555}"_guid;
constexpr GUID kExtZ = "{33333333-2222-3333-4444-555555555555}"_guid;

// Buttons of every style; the group's own list names them with hidden and unknown entries between.
constexpr const char* kManagerDocument = R"(<dataroot>
 <data type="btndata">
  <b id="3" style="0" text="Album" tip="Album tip" cmd="2" param="http://127.0.0.1/album" reportId="12"/>
  <b id="5" style="1" text="More" tip="More tip"><m id="51" text="One" cmd="2" param="http://127.0.0.1/one" reportId="4"/><m id="52" style="1" text="sep"/><m id="0" text="inert"/></b>
  <b id="11" style="2" text="Combo" cmd="2" param="http://127.0.0.1/combo"><m id="111" text="Sub"/></b>
  <b id="7" style="" text="Plain"/>
  <b id="9" style="3" param="{11111111-2222-3333-4444-555555555555}"/>
  <b id="13" style="3" param="not a guid"/>
  <b id="15" style="3" param=""/>
 </data>
 <data type="default_gtb"><b id="3" visible="1"/></data>
</dataroot>)";

// An entry's sort id is its index here, and skipped entries use up an index too. Button 7 is
// hidden at index 1 and visible at index 9, so it gets 9; button 11 has "yes" at index 3, which
// does not count as visible, and gets 4 from its second entry. Id 99 has no record in the
// document. Adding or moving an entry shifts the numbers expected below.
constexpr const char* kOwnList =
    "[{id:\"3\", visible:\"1\"}, {id:\"7\", visible:\"0\"}, {id:\"5\", visible:\"1\"}, {id:\"11\", visible:\"yes\"},"
    " {id:\"11\", visible:\"1\"}, {id:\"70000\", visible:\"1\"}, {id:\"9\", visible:\"1\"}, {id:\"13\", visible:\"1\"},"
    " {id:\"15\", visible:\"1\"}, {id:\"7\", visible:\"1\"}, {id:\"99\", visible:\"1\"}]";

// Registering an extension needs some object to stand behind its id; nothing beyond IUnknown is
// asked of it here.
class Plain : public kw::HostObject<IUnknown> {};

// Holds one manager and one bar for each test; the bar already contains the "GroupSetting"
// drop-down, which the ordering rules treat apart from the buttons.
class ManagerTest : public ToolbarTest {
 protected:
  void SetUp() override {
    ToolbarTest::SetUp();
    SetDocument(kManagerDocument);
    // The info manager is mapped as a service, so SetOwnList and the manager under test reach the
    // same stored list. The extension logic is mapped as an object and is created on request.
    kw::MapService(IGToolbarInfoMgr::iid, CLSID_GToolbarInfoMgr);
    kw::MapService(IGToolbarActionMgr::iid, CLSID_GToolbarActionMgr);
    kw::MapObject(IGroupToolbarExtLogic::iid, CLSID_GroupToolbarExtLogic);
    // The manager is made through the module's class factory rather than with MakeObject, so class
    // lookup and creation are covered as well.
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(S_OK, DllGetClassObject(CLSID_GToolbarMgr, IClassFactory::iid, factory.put_void()));
    ASSERT_EQ(S_OK, factory->CreateInstance(nullptr, IGToolbarMgr::iid, mgr.put_void()));
    toolbar = kw::vu::CreateElement(IVuToolBar::iid, u"GroupTopToolBar");
    kw::vu::CreateElement(IVuDropDownButton::iid, u"GroupSetting", toolbar.get());
  }
  void TearDown() override {
    // The bar may be missing when an assertion in SetUp ended it early. Elements and manager are
    // let go before the base class takes down the platform they came from.
    if (toolbar) toolbar->Close();
    toolbar.reset();
    mgr.reset();
    ToolbarTest::TearDown();
  }
  void SetOwnList(const char* list) {
    ComPtr<IGToolbarInfoMgr> info;
    // A failed ASSERT leaves this helper but not the test that called it; the list is then simply
    // not set and the test's own checks fail.
    ASSERT_TRUE(GetPlatformService(IGToolbarInfoMgr::iid, info.put()));
    static_cast<CGToolbarInfoMgr*>(info.get())->SetCustomGToolbarData(kGroup, kw::ParseKwArray(list).value.get());
  }
  static void AddExtensions() {
    // GUID_NULL stands third on purpose: it must be passed over without ending the walk, so that
    // kExtZ behind it is still switched off.
    for (const GUID& g : {kExtX, kExtY, GUID_NULL, kExtZ})
      kw::GetHostCore()->RegisterSink(kPoint, g, nullptr, kw::MakeObject<Plain>().get());
  }
  // False gives the order of the sort comparator, true that of the priority comparator, over the
  // same children.
  std::vector<std::string> Order(bool priority = false) {
    std::vector<std::string> out;
    for (const auto& n : kw::vu::SortedItemNames(toolbar.get(), priority)) out.push_back(Utf8(n));
    return out;
  }
  // Collects every URL opened since the platform was set up, so a later check sees the earlier
  // clicks too and has to compare the whole list or just its end.
  std::vector<std::string> Opened() {
    std::vector<std::string> out;
    for (const auto& u : kw::OpenedUrls()) out.push_back(Utf8(u.url));
    return out;
  }

  ComPtr<IGToolbarMgr> mgr;
  ComPtr<IVuElement> toolbar;
};

TEST_F(ManagerTest, BuildsOneElementPerVisibleEntryInItsStyle) {
  SetOwnList(kOwnList);
  AddExtensions();
  ASSERT_EQ(S_OK, mgr->CreateGroupToolbar(kGroup, toolbar.get()));
  // A null kind means that no element of that name may exist. Null events leave the listeners
  // unchecked.
  struct Row {
    const char* path;
    const char* kind;
    const char* style;
    const char* sortid;  // nullptr: no such element
    const char* events;
  };
  // Event ids show in decimal: 4099 is 0x1003, 4105 is 0x1009, and 322 and 321 are 0x142 and
  // 0x141, the ids the click test raises. Button 9 yields no element called "9", because its item
  // is named after the extension id and carries index 6.
  const Row rows[] = {
      {"3", "Button", "\"ChatFrame_topbar_button\"", "sortid:WORD(0)", "[4099]"},
      {"5", "DropDownButton", "\"ChatFrame_topbar_dropdownbutton\"", "sortid:WORD(2)", "[4105]"},
      {"11", "DropDownButton", "\"ChatFrame_topbar_combobutton\"", "sortid:WORD(4)", "[322, 321]"},
      {"7", "Button", "\"ChatFrame_topbar_button\"", "sortid:WORD(9)", "[4099]"},
      {"9", nullptr, nullptr, nullptr, nullptr},
      {"13", nullptr, nullptr, nullptr, nullptr},
      {"15", nullptr, nullptr, nullptr, nullptr},
      {"{11111111-2222-3333-4444-555555555555}", "Button", "\"ChatFrame_topbar_button\"", "sortid:WORD(6)", nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    ComPtr<IVuElement> element = kw::vu::FindByPath(toolbar.get(), Util::Convert::Utf8ToWS(row.path).View());
    // Compares presence in both directions, so an unexpected element fails just like a missing
    // one.
    ASSERT_EQ(row.kind != nullptr, element != nullptr);
    if (!element) continue;
    EXPECT_EQ(row.style, kw::vu::GetProperty(element.get(), "style").value_or("-"));
    const std::string line = kw::vu::DumpTree(element.get());
    // The item data ties an element to its group and its place in the list; clicks and sorting
    // rely on it later.
    EXPECT_NE(std::string::npos, line.find(std::string("data={groupuin:1001, ") + row.sortid + "}")) << line;
    if (row.events) {
      EXPECT_NE(std::string::npos, line.find(std::string("events=") + row.events)) << line;
    }
  }
  EXPECT_EQ("\"Album\"", kw::vu::GetProperty(kw::vu::FindByPath(toolbar.get(), u"3").get(), "text").value_or("-"));
  // Style "3": an empty param adds nothing; a param that is no GUID enables nothing but counts as added.
  EXPECT_TRUE(Logged("Button Added! Id[13]"));
  EXPECT_FALSE(Logged("Button Added! Id[15]"));
  // An id has to fit a WORD. Cut to 16 bits, 70000 would turn into 4464 and could name a different
  // button, so the entry is refused before any conversion.
  EXPECT_TRUE(Logged("[EXCEPTION] GroupToolbar entry id [70000] is not in 1..65535, skipped"));
  // The count covers the list as stored, with its hidden, repeated and refused entries, and not
  // the elements made from it.
  EXPECT_TRUE(Logged("GroupToolbar has 11 buttons"));
  // The group shows in the log by its code; each button's line names its parts in a fixed order.
  EXPECT_TRUE(Logged("CreateGroupToolbar [5001]"));
  // Only the start of the line is compared, since what follows "Icon[" is of no interest here.
  bool albumLine = false;
  for (const std::string& line : ToolbarLog())
    albumLine = albumLine || line.starts_with("AddButton Id[3] style[0] text[Album] tip[Album tip] Icon[");
  EXPECT_TRUE(albumLine);
  // The extension element switched off the extensions that were not enabled, GUID_NULL aside.
  ComPtr<IVuElement> ext = kw::vu::FindByPath(toolbar.get(), u"");
  // The group is passed on before creation. Of the four registered ids kExtX was enabled by entry
  // 9, kExtY and kExtZ are switched off, and GUID_NULL appears in neither number.
  EXPECT_EQ((std::vector<std::string>{"host logic", "host group 1001",
                                      "create {D7CEB4CB-9D08-4FCD-95F4-276829B30B66} items 1, 2 switched off"}),
            kw::JournalLines("vu.toolbarext"));
  EXPECT_NE(std::string::npos,
            kw::vu::DumpTree(toolbar.get())
                .find("off={22222222-2222-3333-4444-555555555555},{33333333-2222-3333-4444-555555555555}"));
  // "GroupSetting" first, items without data next, then the buttons by falling sort id.
  EXPECT_EQ((std::vector<std::string>{"GroupSetting", "", "7", "{11111111-2222-3333-4444-555555555555}", "11", "5", "3"}),
            Order());
  // By priority the special items change ends: "GroupSetting" goes last and the item without data
  // just before it, while the buttons keep their falling sort ids 9, 6, 4, 2, 0.
  EXPECT_EQ((std::vector<std::string>{"7", "{11111111-2222-3333-4444-555555555555}", "11", "5", "3", "", "GroupSetting"}),
            Order(true));
  EXPECT_EQ(E_INVALIDARG, mgr->CreateGroupToolbar(kGroup, nullptr));
}

TEST_F(ManagerTest, WithoutTheExtensionElementPlainButtonsStillCome) {
  // Both ways to an extension item are closed: the host element cannot be created, and the mapped
  // factory hands out nothing.
  kw::vu::SetCreateFailure(IVuToolbarExtLogic::iid, E_FAIL);
  kw::MapObject(IGroupToolbarExtLogic::iid, [](REFIID, void** out) -> HRESULT {
    *out = nullptr;
    return E_FAIL;
  });
  SetOwnList(kOwnList);
  ASSERT_EQ(S_OK, mgr->CreateGroupToolbar(kGroup, toolbar.get()));
  // The unnamed extension element and the item of entry 9 are gone. The other buttons keep their
  // order, and the call above still succeeds.
  EXPECT_EQ((std::vector<std::string>{"GroupSetting", "7", "11", "5", "3"}), Order());
  EXPECT_TRUE(kw::JournalLines("vu.toolbarext").empty());
  // Without the configuration there is no list.
  SetDocument("<broken");
  kw::MapService(IGToolbarInfoMgr::iid, [](REFIID, void** out) -> HRESULT {
    *out = nullptr;
    return E_FAIL;
  });
  // Unlike the extension logic, the info manager is indispensable: if the service cannot be had,
  // the call itself fails.
  EXPECT_EQ(E_FAIL, mgr->CreateGroupToolbar(kGroup, toolbar.get()));
}

// A bar that refuses a button gets an error line for it, and the next button is still tried.
TEST_F(ManagerTest, AButtonTheBarRefusesIsLoggedAndTheNextIsStillTried) {
  SetOwnList(kOwnList);
  // Closing the bar before the build makes it turn down new children while the pointer stays
  // valid, so the call gets past its argument check.
  toolbar->Close();
  ASSERT_EQ(S_OK, mgr->CreateGroupToolbar(kGroup, toolbar.get()));
  int refused = 0;
  for (const auto& e : kw::Logs().Entries()) {
    // Matches tag and full text, so other lines that happen to be logged during the build do not
    // count.
    if (e.tag.View() != u"GToolbar" || e.text.View() != u"[EXCEPTION] Add button to frame failed!!") continue;
    ++refused;
    EXPECT_EQ(2, e.level);
    EXPECT_EQ(u"CGToolbarMgr::AddButton", e.function.View());
  }
  // Buttons 3, 5, 11 and 7 are elements of their own.
  EXPECT_EQ(4, refused);
  // Button 7 is the last own element in the list, so this line shows that the loop ran on past the
  // earlier refusals. It is logged although the bar did not take the button.
  EXPECT_TRUE(Logged("Button Added! Id[7]"));
}

// An answer of 1 puts the first item behind the second. For sort ids 1 and 2 both comparators say
// 1, which gives the falling order seen in the built bar.
TEST_F(ManagerTest, ComparatorRules) {
  auto* manager = static_cast<CGToolbarMgr*>(mgr.get());
  // A negative sort id leaves the element without item data, which is a different case from sort
  // id 0.
  auto element = [](const char16_t* name, int sortId) {
    ComPtr<IVuElement> e = kw::vu::CreateElement(IVuButton::iid, name);
    if (sortId >= 0) {
      ComPtr<IKwData> data;
      Util::Data::CreateKwData(data.put());
      data->SetWord(u"sortid", static_cast<WORD>(sortId));
      e->SetItemData(data.get());
    }
    return e;
  };
  // "GroupSetting" gets the lowest sort id on purpose: by number it would sort behind "1", so the
  // answer 0 for "setting first" proves that the name is tested before the number.
  const ComPtr<IVuElement> setting = element(u"GroupSetting", 0), noData = element(u"x", -1), low = element(u"1", 1),
                           high = element(u"2", 2), same = element(u"3", 2);
  struct Row {
    const char* name;
    IUnknown* first;
    IUnknown* second;
    BOOL sortAnswer, priorityAnswer;
  };
  // Equal sort ids answer 0, so neither item is put behind the other. For "GroupSetting" and for
  // missing data the two comparators give opposite answers, which is what moves those items from
  // one end of the bar to the other.
  const Row rows[] = {
      {"setting first", setting.get(), low.get(), 0, 1},      {"setting second", low.get(), setting.get(), 1, 0},
      {"setting itself", setting.get(), setting.get(), 0, 1}, {"first without data", noData.get(), low.get(), 0, 1},
      {"second without data", low.get(), noData.get(), 1, 0}, {"lower sort id", low.get(), high.get(), 1, 1},
      {"higher sort id", high.get(), low.get(), 0, 0},        {"equal sort ids", high.get(), same.get(), 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Neither TRUE nor FALSE, so a comparator that returns S_OK without writing its answer is
    // caught. It is set again before the second call for the same reason.
    BOOL answer = 7;
    EXPECT_EQ(S_OK, manager->ButtonSortCompare(row.first, row.second, &answer));
    EXPECT_EQ(row.sortAnswer, answer);
    answer = 7;
    EXPECT_EQ(S_OK, manager->ButtonPriorityCompare(row.first, row.second, &answer));
    EXPECT_EQ(row.priorityAnswer, answer);
  }
  BOOL answer = FALSE;
  // A missing item and a missing answer pointer are both refused with an error code, not with an
  // answer.
  EXPECT_EQ(E_INVALIDARG, manager->ButtonSortCompare(nullptr, low.get(), &answer));
  EXPECT_EQ(E_INVALIDARG, manager->ButtonPriorityCompare(low.get(), low.get(), nullptr));
  // These lines come from the table above: the pair "1" and "2" reaches the number comparison,
  // while "x" stops at its missing data.
  EXPECT_TRUE(Logged("ButtonSortCompare name: [1] & [2]"));
  EXPECT_TRUE(Logged("ButtonSortCompare sortId: [1] & [2]"));
  EXPECT_TRUE(Logged("ButtonPriorityCompare name1[x] no itemData"));
}

TEST_F(ManagerTest, ClicksRunActionsAndDropDownsOpenMenus) {
  SetOwnList(kOwnList);
  ASSERT_EQ(S_OK, mgr->CreateGroupToolbar(kGroup, toolbar.get()));
  // The result is 1 where a listener is attached and 0 where none is, as for the separator further
  // down.
  EXPECT_EQ(1, kw::vu::RaiseEvent(toolbar.get(), u"3", 0x1003));
  EXPECT_EQ(std::vector<std::string>{"http://127.0.0.1/album"}, Opened());
  // The drop-down opens the button's menu: the separator has no text and no listener, id 0 is left out.
  RECT rect{10, 20, 60, 44};
  // The menu opens at the button's lower left corner: left 10 and bottom 44 of this rectangle
  // become "track 10 44".
  kw::vu::SetScreenRect(kw::vu::FindByPath(toolbar.get(), u"5").get(), rect);
  EXPECT_EQ(1, kw::vu::RaiseEvent(toolbar.get(), u"5", 0x1009));
  // Three counts the items in the record, including the one with id 0 that never becomes a menu
  // item.
  EXPECT_TRUE(Logged("CreateDropMenu, 3 MenuItems"));
  EXPECT_EQ((std::vector<std::string>{"track 10 44 anchor \"5\" [\"51\", -]", "  \"51\" icon=\"\" text=\"One\" tip=\"\"", "  -"}),
            kw::JournalLines("vu.menu"));
  ComPtr<IVuElement> button5 = kw::vu::FindByPath(toolbar.get(), u"5");
  const std::string tree = kw::vu::DumpTree(button5.get());
  EXPECT_NE(std::string::npos, tree.find("MenuItem \"51\" icon=\"\" text=\"One\"")) << tree;
  EXPECT_EQ(std::string::npos, tree.find("text=\"sep\"")) << tree;
  ComPtr<IVuElement> item51, item52;
  CKwBSTR name51(u"51"), name52(u"52");
  button5->FindChild(name51, item51.put());
  // The separator has an element of its own and can be found by name; what it lacks is text and a
  // listener.
  button5->FindChild(name52, item52.put());
  ASSERT_TRUE(item51 && item52);
  // The item's click runs the item's action with the group's uin added.
  EXPECT_EQ(1, kw::vu::RaiseEvent(item51.get(), 0x66));
  EXPECT_EQ((std::vector<std::string>{"http://127.0.0.1/album", "http://127.0.0.1/one"}), Opened());
  EXPECT_EQ(0, kw::vu::RaiseEvent(item52.get(), 0x66));
  // The combo button: its main part runs the action, its arrow opens the menu.
  EXPECT_EQ(1, kw::vu::RaiseEvent(toolbar.get(), u"11", 0x142));
  EXPECT_EQ("http://127.0.0.1/combo", Opened().back());
  EXPECT_EQ(1, kw::vu::RaiseEvent(toolbar.get(), u"11", 0x141));
  // The journal still holds the lines of the first menu, so the newest two are read from the end.
  // The size check comes first because the subtraction below would wrap on a shorter list.
  const auto menus = kw::JournalLines("vu.menu");
  ASSERT_GE(menus.size(), 2u);
  // No rectangle was set for button 11, so its menu opens at 0, 0.
  EXPECT_EQ("track 0 0 anchor \"11\" [\"111\"]", menus[menus.size() - 2]);
  EXPECT_EQ("  \"111\" icon=\"\" text=\"Sub\" tip=\"\"", menus.back());
}

// Calls the menu builder without a click, to tell "no menu" from "a menu with nothing in it".
TEST_F(ManagerTest, DropMenusFromItemLists) {
  auto* manager = static_cast<CGToolbarMgr*>(mgr.get());
  ComPtr<IVuElement> button = kw::vu::CreateElement(IVuDropDownButton::iid, u"5", toolbar.get());
  ComPtr<IKwData> data = kw::ParseKwData("{groupuin:1001}").value;
  button->SetItemData(data.get());
  struct Row {
    const char* name;
    const char* items;
    BOOL made;
    const char* tree;  // the menu's lines, when made
  };
  // An empty list makes no menu at all, whereas a list of inert items makes one without children.
  // Style "1" wins over the other fields: text "x" and icon "y" do not reach the separator.
  const Row rows[] = {
      {"no items", "[]", FALSE, ""},
      {"inert items only", "[{id:\"0\", text:\"a\"}, {text:\"b\"}]", TRUE, "Menu \"\"\n"},
      {"separator", "[{id:\"9\", style:\"1\", text:\"x\", icon:\"y\"}]", TRUE, "Menu \"\"\n  MenuItem \"9\" separator=1\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ComPtr<IUnknown> menu;
    EXPECT_EQ(row.made, manager->CreateDropMenu(button.get(), kw::ParseKwArray(row.items).value.get(), menu.put()));
    EXPECT_EQ(row.made != FALSE, menu != nullptr);
    if (!menu) continue;
    EXPECT_EQ(row.tree, kw::vu::DumpTree(menu.get()));
    kw::ComPtr<IVuElementBase>(menu.query<IVuElementBase>())->Close();
  }
  // Without the button's data there is no menu.
  ComPtr<IVuElement> bare = kw::vu::CreateElement(IVuDropDownButton::iid, u"6", toolbar.get());
  ComPtr<IUnknown> menu;
  EXPECT_FALSE(manager->CreateDropMenu(bare.get(), kw::ParseKwArray("[{id:\"1\"}]").value.get(), menu.put()));
  EXPECT_FALSE(manager->CreateDropMenu(nullptr, kw::ParseKwArray("[{id:\"1\"}]").value.get(), menu.put()));
}

TEST_F(ManagerTest, AButtonTakesItsNewIcon) {
  SetOwnList(kOwnList);
  ASSERT_EQ(S_OK, mgr->CreateGroupToolbar(kGroup, toolbar.get()));
  ComPtr<IGToolbarInfoMgr> info;
  ASSERT_TRUE(GetPlatformService(IGToolbarInfoMgr::iid, info.put()));
  ComPtr<IKwData> record;
  // The record is changed in place, and UpdateButtonIcon then sees the change. This works because
  // GetButtonData hands out the record the info manager itself keeps.
  ASSERT_EQ(S_OK, info->GetButtonData(3, record.put(), FALSE));
  record->SetStr(u"iconFile", u"GlobalSysMisc:\\GTB_Icons\\2052\\b3m0_1.png");
  EXPECT_EQ(S_OK, mgr->UpdateButtonIcon(toolbar.get(), 3));
  // The property text is quoted with its backslashes doubled, hence four in the source for one in
  // the path.
  EXPECT_EQ("\"GlobalSysMisc:\\\\GTB_Icons\\\\2052\\\\b3m0_1.png\"",
            kw::vu::GetProperty(kw::vu::FindByPath(toolbar.get(), u"3").get(), "icon").value_or("-"));
  // An empty icon leaves the button as it is; an id no button has changes nothing.
  record->SetStr(u"iconFile", u"");
  EXPECT_EQ(S_OK, mgr->UpdateButtonIcon(toolbar.get(), 3));
  EXPECT_EQ("\"GlobalSysMisc:\\\\GTB_Icons\\\\2052\\\\b3m0_1.png\"",
            kw::vu::GetProperty(kw::vu::FindByPath(toolbar.get(), u"3").get(), "icon").value_or("-"));
  // A drop-down button takes its icon the same way.
  ComPtr<IKwData> more;
  ASSERT_EQ(S_OK, info->GetButtonData(5, more.put(), FALSE));
  more->SetStr(u"iconFile", u"GlobalSysMisc:\\GTB_Icons\\2052\\b5m0_4.png");
  EXPECT_EQ(S_OK, mgr->UpdateButtonIcon(toolbar.get(), 5));
  EXPECT_EQ("\"GlobalSysMisc:\\\\GTB_Icons\\\\2052\\\\b5m0_4.png\"",
            kw::vu::GetProperty(kw::vu::FindByPath(toolbar.get(), u"5").get(), "icon").value_or("-"));
  // An unknown id such as 77 is no error, since a bar need not show every button; id 0 lies
  // outside the valid range and is refused.
  EXPECT_EQ(S_OK, mgr->UpdateButtonIcon(toolbar.get(), 77));
  EXPECT_EQ(E_INVALIDARG, mgr->UpdateButtonIcon(toolbar.get(), 0));
  EXPECT_EQ(E_INVALIDARG, mgr->UpdateButtonIcon(nullptr, 3));
}

// ---- the extension element ------------------------------------------------------------------

class ExtLogicTest : public ManagerTest {
 protected:
  // Relies on the mapping made in the manager fixture's SetUp. A function that returns a value
  // cannot use ASSERT, so a failed creation is recorded and the null pointer goes back to the
  // caller.
  ComPtr<IGroupToolbarExtLogic> NewLogic() {
    ComPtr<IGroupToolbarExtLogic> logic;
    EXPECT_TRUE(CreatePlatformObject(IGroupToolbarExtLogic::iid, IGroupToolbarExtLogic::iid, logic.put()));
    if (logic) logic->SetExtPointId(kPoint);
    return logic;
  }
  // Carries just the sort id, which is enough to recognise the record on the finished item.
  static ComPtr<IKwData> ItemData(int sortId) {
    ComPtr<IKwData> data;
    Util::Data::CreateKwData(data.put());
    data->SetWord(u"sortid", static_cast<WORD>(sortId));
    return data;
  }
};

TEST_F(ExtLogicTest, OnlyEnabledExtensionsGetAnItem) {
  AddExtensions();
  ComPtr<IGroupToolbarExtLogic> logic = NewLogic();
  ASSERT_EQ(S_OK, logic->SetEnableExtButton(kExtY, ItemData(1).get()));
  // Enabling the same id again replaces its data: the item ends up with sort id 5, not 1, and
  // there is still one item.
  ASSERT_EQ(S_OK, logic->SetEnableExtButton(kExtY, ItemData(5).get()));
  ASSERT_EQ(S_OK, logic->Create(toolbar.get(), 0));
  const std::string tree = kw::vu::DumpTree(toolbar.get());
  EXPECT_NE(std::string::npos,
            tree.find("off={11111111-2222-3333-4444-555555555555},{33333333-2222-3333-4444-555555555555}"))
      << tree;
  EXPECT_NE(std::string::npos, tree.find("Button \"{22222222-2222-3333-4444-555555555555}\" data={sortid:WORD(5)}"))
      << tree;
  // Names are compared by their first digits. The disabled kExtX must not get a button, and
  // neither must GUID_NULL, although that one is missing from the off list too.
  EXPECT_EQ(std::string::npos, tree.find("Button \"{1111")) << tree;
  EXPECT_EQ(std::string::npos, tree.find("Button \"{0000")) << tree;
  // The two others were switched off before the host logic made its items.
  EXPECT_EQ((std::vector<std::string>{"create {D7CEB4CB-9D08-4FCD-95F4-276829B30B66} items 1, 2 switched off"}),
            kw::JournalLines("vu.toolbarext"));
  for (const char* line : {"SetEnableExtButton extId[{22222222-2222-3333-4444-555555555555}]",
                           "CGroupToolbarExtLogic::Create",
                           "CGroupToolbarExtLogic::InternalCreateItem extId[{22222222-2222-3333-4444-555555555555}]"})
    EXPECT_TRUE(Logged(line)) << line;
  // The null id and missing item data are refused when enabling, so Create never meets an entry it
  // could not turn into an item.
  EXPECT_EQ(E_INVALIDARG, logic->SetEnableExtButton(GUID_NULL, ItemData(1).get()));
  EXPECT_EQ(E_INVALIDARG, logic->SetEnableExtButton(kExtX, nullptr));
}

TEST_F(ExtLogicTest, WithNothingEnabledNothingIsSwitchedOffAndNoItemIsMade) {
  AddExtensions();
  ComPtr<IGroupToolbarExtLogic> logic = NewLogic();
  // Three usable extensions are registered, yet none is switched off: with no enabled id the logic
  // skips that step instead of turning off the whole set.
  ASSERT_EQ(S_OK, logic->Create(toolbar.get(), 0));
  EXPECT_TRUE(Logged("no extension button"));
  const std::string tree = kw::vu::DumpTree(toolbar.get());
  EXPECT_EQ(std::string::npos, tree.find("off=")) << tree;
  EXPECT_EQ((std::vector<std::string>{"create {D7CEB4CB-9D08-4FCD-95F4-276829B30B66} items 0"}),
            kw::JournalLines("vu.toolbarext"));
}

TEST_F(ExtLogicTest, WithoutTheHostObjectEverythingFails) {
  // Has to come before NewLogic, so that the host element is already unavailable when the logic
  // object is made.
  kw::vu::SetCreateFailure(IVuToolbarExtLogic::iid, E_FAIL);
  ComPtr<IGroupToolbarExtLogic> logic = NewLogic();
  // The object itself is still created; the failure shows in its calls.
  ASSERT_NE(nullptr, logic);
  EXPECT_EQ(E_FAIL, logic->Create(toolbar.get(), 0));
  GUID point = kPoint;
  // NewLogic has already set the id, but it cannot be read back without the host element.
  EXPECT_EQ(E_FAIL, logic->GetExtPointId(&point));
  ComPtr<IUnknown> item;
  EXPECT_EQ(E_FAIL, logic->InternalCreateItem(nullptr, nullptr, nullptr, item.put()));
}

}  // namespace
}  // namespace gtb
