// The group space text dictionary: texts by number from server configuration item (7, 6), in the
// client's language only, loaded on the first lookup that finds one and then kept.
#include <string>

#include "GroupSpaceMsg/GroupSpaceI18NDictMgr.h"
#include "SpaceMsgTestSupport.h"
#include "kw/plinth/Journal.h"
#include "kw/plinth/Log.h"
#include "kw/plinth/TextConvert.h"
#include "kw/services/CommonServerConfig.h"

namespace spacemsg {
namespace {

using kw::ComPtr;

// The fixture reaches the dictionary through LookupString and judges it from outside: by the code
// and text a lookup returns, by the lines in the log, and by the number of configuration queries
// in the journal. The last one tells a lookup answered from kept texts from one that tried to
// load.
class DictTest : public SpaceMsgTest {
 protected:
  // Each test starts with an object that has loaded nothing. That matters because one successful
  // load fixes the texts for the life of the object.
  ComPtr<CGroupSpaceI18NDictMgr> dict = kw::MakeObject<CGroupSpaceI18NDictMgr>();

  // The lookup's code and text.
  std::pair<HRESULT, std::u16string> Lookup(DWORD id) {
    // The text starts empty and is read whatever the code is, so the failing rows below can expect
    // u"" and thereby check that a failed lookup hands out nothing.
    CKwBSTR text;
    const HRESULT hr = dict->LookupString(id, text.put());
    return {hr, std::u16string(text.View())};
  }
  // Counts since the last platform reset, so a test compares totals, not differences.
  static size_t Queries() { return kw::JournalLines("serverconfig.get").size(); }
};

// The failing rows stop at successive stages of a load: no item, XML that does not parse, a wrong
// root, a wrong or absent language, no str nodes, no node with a value. "Missing" is different:
// its load succeeds and only the number is unknown.
TEST_F(DictTest, LookupString) {
  struct {
    const char* name;
    const char* document;  // null: no item
    DWORD id;
    HRESULT hr;
    const char16_t* text;
    // An empty log text means that the row makes no claim about the log beyond the id line.
    const char16_t* log;
  } const cases[] = {
      {"Found", R"(<strings lang="2052"><str id="201" value="uploaded photos to"/></strings>)", 201, S_OK,
       u"uploaded photos to", u"xml has 1 node(s)"},
      {"LaterDuplicateWins", R"(<strings lang="2052"><str id="5" value="a"/><str id="5" value="b"/></strings>)", 5, S_OK,
       u"b", u""},
      {"NoValueSkipped", R"(<strings lang="2052"><str id="5"/><str id="6" value="six"/></strings>)", 6, S_OK, u"six", u""},
      {"OnlyNoValue", R"(<strings lang="2052"><str id="5"/></strings>)", 5, E_FAIL, u"",
       u"[EXCEPTION] [fatal exception]Load Dict fail or no data!"},
      {"Missing", R"(<strings lang="2052"><str id="5" value="x"/></strings>)", 6, E_FAIL, u"",
       u"[EXCEPTION] string can not found"},
      {"NoStr", R"(<strings lang="2052"/>)", 5, E_FAIL, u"", u"[EXCEPTION] get node list failed!"},
      {"WrongRoot", R"(<string lang="2052"><str id="5" value="x"/></string>)", 5, E_FAIL, u"",
       u"[EXCEPTION] xml root node name is not match!"},
      {"OtherLanguage", R"(<strings lang="1033"><str id="5" value="x"/></strings>)", 5, E_FAIL, u"",
       u"[EXCEPTION] dict language does not match!"},
      {"NoLanguage", R"(<strings><str id="5" value="x"/></strings>)", 5, E_FAIL, u"",
       u"[EXCEPTION] dict language does not match!"},
      {"Malformed", R"(<strings lang="2052">)", 5, E_FAIL, u"", u"[EXCEPTION] can not convert xml to kwdata!"},
      {"NoItem", nullptr, 5, E_FAIL, u"", u"[EXCEPTION] Query CSC config(7, 6) failed!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kw::ResetPlatform();
    kw::Logs().Clear();
    // A new object is needed for each row, as the one that loaded in "Found" would go on answering
    // from its own texts and never look at the next document.
    dict = kw::MakeObject<CGroupSpaceI18NDictMgr>();
    if (c.document) kw::SetCommonServerConfigItem(7, 6, c.document);
    const auto [hr, text] = Lookup(c.id);
    EXPECT_EQ(hr, c.hr);
    EXPECT_EQ(text, c.text);
    // The id line is expected in failing rows too, so it must not depend on a successful load. For
    // the first row it reads exactly "LookupString id=201".
    const auto asked = kw::Logs().Find(3, u"GroupSpace", u"LookupString id=");
    ASSERT_TRUE(asked);
    EXPECT_EQ(Util::Convert::WSToUtf8(asked->text.View()), "LookupString id=" + std::to_string(c.id));
    if (*c.log) {
      EXPECT_TRUE(kw::Logs().Contains(c.log));
      // Error texts are whole lines at the error level.
      if (std::u16string_view(c.log).starts_with(u"[EXCEPTION] ")) {
        // The search takes any level and the level is compared afterwards, so a line written at a
        // wrong level shows up as a mismatch and not as a missing line.
        const auto entry = kw::Logs().Find(-1, u"GroupSpace", c.log);
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->level, 2);
        EXPECT_EQ(entry->text.View(), std::u16string_view(c.log));
      }
    }
  }
}

TEST_F(DictTest, BadArgumentsLoadNothing) {
  // The document does hold a text for number 0, so E_INVALIDARG can only come from the argument
  // check and not from an entry that was not found.
  kw::SetCommonServerConfigItem(7, 6, R"(<strings lang="2052"><str id="0" value="zero"/></strings>)");
  EXPECT_EQ(Lookup(0).first, E_INVALIDARG);
  EXPECT_EQ(dict->LookupString(5, nullptr), E_INVALIDARG);
  EXPECT_EQ(Queries(), 0u);
  EXPECT_EQ(dict->Reserved(), E_NOTIMPL);
}

TEST_F(DictTest, EmptyDictionaryIsQueriedAgainAndALoadedOneIsKept) {
  // Queries add up as follows: two failed lookups make 2, the first lookup after the language is
  // right makes 3, and the two lookups after the text has changed add none. A number missing from
  // a loaded dictionary, such as 6, is no reason to query again.
  kw::SetCommonServerConfigItem(7, 6, R"(<strings lang="1033"><str id="5" value="x"/></strings>)");
  EXPECT_EQ(Lookup(5).first, E_FAIL);
  EXPECT_EQ(Lookup(5).first, E_FAIL);
  EXPECT_EQ(Queries(), 2u) << "every lookup tries again while nothing is loaded";
  kw::SetCommonServerConfigItem(7, 6, R"(<strings lang="2052"><str id="5" value="x"/></strings>)");
  EXPECT_EQ(Lookup(5), std::make_pair(S_OK, std::u16string(u"x")));
  kw::SetCommonServerConfigItem(7, 6, R"(<strings lang="2052"><str id="5" value="changed"/></strings>)");
  EXPECT_EQ(Lookup(6).first, E_FAIL);
  EXPECT_EQ(Lookup(5).second, u"x") << "a loaded dictionary is never reloaded";
  EXPECT_EQ(Queries(), 3u);
}

TEST_F(DictTest, MissingConfigurationServiceFails) {
  // An absent service ends differently from an absent item: the "Query CSC config" line of the
  // "NoItem" row must not appear, only the final load failure.
  kw::SetCommonServerConfigAvailable(false);
  EXPECT_EQ(Lookup(5).first, E_FAIL);
  EXPECT_TRUE(kw::Logs().Contains(u"[EXCEPTION] [fatal exception]Load Dict fail or no data!"));
  EXPECT_FALSE(kw::Logs().Contains(u"Query CSC config"));
}

TEST_F(DictTest, BothClassesComeFromTheObjectMap) {
  // The objects are made through DllGetClassObject and a class factory, not with MakeObject, so
  // this also covers the registration of both class ids.
  for (const CLSID& clsid : {CLSID_GroupSpaceI18NDictMgr, CLSID_GroupSpaceMsgMgr}) {
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(DllGetClassObject(clsid, IClassFactory::iid, factory.put_void()), S_OK);
    ComPtr<IUnknown> object;
    ASSERT_EQ(factory->CreateInstance(nullptr, IUnknown::iid, object.put_void()), S_OK);
    EXPECT_TRUE(object.query<IPlatformComponent>());
    EXPECT_TRUE(object.query<IDispatch>());
    EXPECT_TRUE(object.query<IProvideClassInfo>());
  }
  ComPtr<IClassFactory> factory;
  ASSERT_EQ(DllGetClassObject(CLSID_GroupSpaceI18NDictMgr, IClassFactory::iid, factory.put_void()), S_OK);
  ComPtr<IUnknown> dictObject;
  factory->CreateInstance(nullptr, IUnknown::iid, dictObject.put_void());
  EXPECT_TRUE(dictObject.query<IGroupSpaceI18NDictMgr>());
  EXPECT_FALSE(dictObject.query<IPlatformComponentEx>()) << "the dictionary hands out no sinks";
}

// The dictionary as the space message reader reaches it: a platform service.
TEST_F(DictTest, SpaceMessageShowsTheDictionaryText) {
  kw::MapService(IGroupSpaceI18NDictMgr::iid, CLSID_GroupSpaceI18NDictMgr);
  kw::SetCommonServerConfigItem(7, 6, R"(<strings lang="2052"><str id="201" value="uploaded photos to"/></strings>)");
  StartManager();
  // The text node carries both a number and a text of its own, and the dictionary's text for 201
  // is the one shown. The node has no color, which gives 5263440, that is 0x505050, a grey with 80
  // in each channel.
  ASSERT_EQ(mgr->ShowMsg(Bytes(R"(<d><n t="h" u="10001"/><n t="t" i="201" s="own"/></d>)").get(), kGroup), S_OK);
  ASSERT_EQ(Printed().size(), 1u);
  EXPECT_EQ(Printed()[0], R"({dwColor:5263440} text("Alice ") text("uploaded photos to"))");
}

}  // namespace
}  // namespace spacemsg
