// The UI framework stand-in's markup loader: the shipped markup files, the format, its errors, and
// building into an existing element.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "kw/chatframe/SubCtrls.h"
#include "kw/com/ComObject.h"
#include "kw/core/HostCore.h"
#include "kw/plinth/Platform.h"
#include "kw/plinth/TextConvert.h"
#include "kw/vu/UtilVu.h"
#include "kw/vu/VuHost.h"
#include "kw/vu/VuLookupKinds.h"
#include "kw/vu/VuMarkup.h"

namespace {

using kw::ComPtr;

// Fixture that starts each test on a freshly reset platform and fails it if the number of live
// host objects afterwards differs from the number before. Tests therefore close the trees they
// build, and also drop or let go of their pointers, or the count will not come back.
class VuMarkup : public testing::Test {
 protected:
  void SetUp() override {
    kw::ResetPlatform();
    // The baseline is read after the reset, so any change the reset itself makes to the count is
    // not charged to the test.
    objects_ = kw::LiveHostObjectCount();
  }
  void TearDown() override {
    // The test body has returned by now, so its local ComPtrs have already released what they
    // held. The count is compared before the second reset, while it still shows what the test
    // left.
    EXPECT_EQ(kw::LiveHostObjectCount(), objects_) << "element leaked";
    kw::ResetPlatform();
  }

  // Goes through the path-based entry point, so the key, file and element parts of the path are
  // all exercised. The result is null on failure; a caller that cares which failure it was passes
  // hr, which may be null.
  static ComPtr<IVuElement> Create(std::u16string_view path, IVuElement* parent = nullptr, HRESULT* hr = nullptr) {
    ComPtr<IVuElement> e;
    // A string_view need not end in a terminator, and the call below takes a plain pointer, so the
    // text is copied into a string first.
    const std::u16string text(path);
    const HRESULT r = Util::Vu::RawCreateVuElementByDuml(text.c_str(), e.put(), parent, nullptr, 0);
    if (hr) *hr = r;
    return e;
  }

  // Builds from markup held in memory, so a test can state its own document without a file or key.
  // Unlike in Create, hr is written unconditionally and must not be null.
  static ComPtr<IVuElement> FromText(const std::string& xml, std::u16string_view name, HRESULT* hr) {
    ComPtr<IVuElement> e;
    *hr = kw::vu::CreateFromMarkupText(xml, name, nullptr, e.put());
    return e;
  }

  long objects_ = 0;
};

// Tells whether an element supports an interface: the query has to succeed and also hand back a
// pointer. A null element gives false, and the reference gained by the query is released on
// return.
bool Answers(IUnknown* element, const IID& iid) {
  ComPtr<IUnknown> p;
  return element && SUCCEEDED(element->QueryInterface(iid, p.put_void())) && p;
}

// Looks up a descendant by name. The HRESULT is dropped, so a miss shows up only as a null result;
// root itself must not be null.
ComPtr<IVuElement> Child(IVuElement* root, std::u16string_view name) {
  CKwBSTR text(name);
  ComPtr<IVuElement> child;
  root->FindChild(text, child.put());
  return child;
}

// Every markup element the module's windows build or look into, with the kind each caller asks for.
TEST_F(VuMarkup, ShippedMarkupHasWhatItsCallersLookUp) {
  struct Looked {
    std::u16string name;
    IID kind;
  };
  // One path to build, the interface its root must answer, and the names to find beneath it. With
  // an empty children list, just the root's own kind and name are checked.
  struct Case {
    std::u16string path;
    IID kind;
    std::vector<Looked> children;
  };
  // These pairs mirror what callers ask for, so renaming an element in the markup or changing its
  // kind has to be matched here. GroupChatFramePanelCtrl, for example, needs PromptCtrl and two
  // profile panels, while DiscussChatFramePanelCtrl is not asked for them.
  const std::vector<Case> cases = {
      {u"platformduml:ChatFrame\\NewChatFrame.xml|GroupChatFramePanelCtrl", IAppChatFramePanelCtrl::iid,
       {{u"GroupProfileFirst", IVuPanel::iid},
        {u"GroupProfileSecond", IVuPanel::iid},
        {u"ProfileCtrl", IAppChatFrameProfileCtrl::iid},
        {u"MsgCtrl", IAppChatMsgCtrl::iid},
        {u"ToolbarCtrl", IAppChatFrameToolbarCtrl::iid},
        {u"PromptCtrl", IAppChatFramePromptCtrl::iid},
        {u"SideBarCtrl", IAppChatFrameSideBarCtrl::iid}}},
      {u"platformduml:ChatFrame\\NewChatFrame.xml|DiscussChatFramePanelCtrl", IAppChatFramePanelCtrl::iid,
       {{u"ProfileCtrl", IAppChatFrameProfileCtrl::iid},
        {u"MsgCtrl", IAppChatMsgCtrl::iid},
        {u"ToolbarCtrl", IAppChatFrameToolbarCtrl::iid},
        {u"SideBarCtrl", IAppChatFrameSideBarCtrl::iid}}},
      {u"platformduml:ChatFrame\\GroupChatFrame.xml|imgGroupLevel", IVuImage::iid, {}},
      {u"platformduml:ChatFrame\\GroupChatFrame.xml|imgGroupProfileIcon", IVuImage::iid, {}},
      {u"platformduml:ChatFrame\\Quickbar.xml|Quickbar_Group", IVuElement::iid,
       {{u"9AD21608-66C7-45AA-941A-FF3F153ED0D8", IVuButton::iid},
        {u"0FFBF7E4-75E6-4266-B7AB-A250DED3AC63", IVuEventSource::iid}}},
      {u"platformduml:ChatFrame\\Quickbar.xml|Quickbar_Discuss", IVuElement::iid,
       {{u"0FFBF7E4-75E6-4266-B7AB-A250DED3AC63", IVuEventSource::iid}}},
      {u"sysduml:ChatFrame\\RbChatFrameToolbarCtrl.xml|GroupTopToolBar", IVuToolBar::iid,
       {{u"GroupSetting", IVuDropDownButton::iid}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Util::Convert::WSToUtf8(c.path));
    HRESULT hr = E_FAIL;
    auto root = Create(c.path, nullptr, &hr);
    // The ASSERT forms leave the whole test, not just this case, because the code below
    // dereferences root. Cases later in the table are then not tried.
    ASSERT_EQ(hr, S_OK);
    ASSERT_TRUE(root);
    EXPECT_TRUE(Answers(root.get(), c.kind));
    // The element name is what follows the last bar: "...Quickbar.xml|Quickbar_Group" gives
    // "Quickbar_Group". The built root must carry that same name.
    const std::u16string element = c.path.substr(c.path.rfind(u'|') + 1);
    BSTR name = nullptr;
    root->GetName(&name);
    EXPECT_EQ(kw::BstrView(name), element);
    // GetName hands the string over to the caller, so it is freed here, after the comparison has
    // read it.
    SysFreeString(name);
    for (const auto& child : c.children) {
      SCOPED_TRACE(Util::Convert::WSToUtf8(child.name));
      auto found = Child(root.get(), child.name);
      ASSERT_TRUE(found);
      EXPECT_TRUE(Answers(found.get(), child.kind));
    }
    root->Close();
  }
}

// The "...xml|..." wide literals of one source text, as the program sees them ("\\" is one "\").
std::vector<std::u16string> MarkupNamesIn(const std::string& source) {
  std::vector<std::u16string> names;
  // A match must hold ".xml|" and at least one more character inside a single literal. The
  // character class stops at a quote but lets a backslash carry the next character along, so an
  // escaped quote does not end the literal. Being static, the expression is compiled once and
  // reused for the later files.
  static const std::regex literal(R"re(u"((?:[^"\\]|\\.)*\.xml\|(?:[^"\\]|\\.)+)")re");
  for (std::sregex_iterator it(source.begin(), source.end(), literal), end; it != end; ++it) {
    std::string name;
    const std::string raw = (*it)[1];
    for (size_t i = 0; i < raw.size(); ++i) {
      // Skips the backslash and keeps the character after it, so the source characters a\\b become
      // a\b.
      if (raw[i] == '\\' && i + 1 < raw.size()) ++i;
      name += raw[i];
    }
    names.push_back(Util::Convert::Utf8ToWS(name).str());
  }
  return names;
}

// Collects the names from the .cpp and .h files at any depth under the tessel directory. The set
// merges a name used in several places into one lookup. TESSEL_SOURCE_DIR must be a string
// literal, since it is joined to the text beside it at compile time, and a missing directory makes
// the iterator throw.
std::set<std::u16string> MarkupNamesInModuleSources() {
  std::set<std::u16string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(TESSEL_SOURCE_DIR "/tessel")) {
    const auto ext = entry.path().extension();
    if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
    std::ifstream in(entry.path());
    std::stringstream text;
    text << in.rdbuf();
    for (auto& name : MarkupNamesIn(text.str())) names.insert(std::move(name));
  }
  return names;
}

TEST_F(VuMarkup, SourceScanFindsMarkupLiterals) {
  // A raw string keeps both backslashes, just as a source file on disk would hold them. The second
  // line also has u"a.xml" followed by u"not|xml": neither literal contains ".xml|" by itself, so
  // the pair must not be reported.
  const std::string source = R"(
    path = PathKeyPlatformDuml() + u"ChatFrame\\Quickbar.xml|Quickbar_Group";
    other = PathKeySysDuml() + u"ChatFrame\\RbChatFrameToolbarCtrl.xml|GroupTopToolBar"; u"a.xml" u"not|xml";
    full = u"platformduml:Misc\\CustomGroupHead.xml|wndCustomHead";)";
  // Here the literals are ordinary ones, so each double backslash is a single character, which is
  // the unescaped form the scan has to return.
  EXPECT_EQ(MarkupNamesIn(source), (std::vector<std::u16string>{u"ChatFrame\\Quickbar.xml|Quickbar_Group",
                                                                u"ChatFrame\\RbChatFrameToolbarCtrl.xml|GroupTopToolBar",
                                                                u"platformduml:Misc\\CustomGroupHead.xml|wndCustomHead"}));
}

// Guards against a source file naming markup that is not shipped. The names come from the scan, so
// a newly written literal is covered without editing this test.
TEST_F(VuMarkup, EveryMarkupNameTheModuleUsesResolves) {
  for (const auto& name : MarkupNamesInModuleSources()) {
    SCOPED_TRACE(Util::Convert::WSToUtf8(name));
    // A name written without its key is appended to one of the two markup keys.
    std::vector<std::u16string> paths;
    // A colon anywhere marks the name as already complete. Otherwise both keys are tried:
    // "ChatFrame\Quickbar.xml|Quickbar_Group" is first looked up as
    // "platformduml:ChatFrame\Quickbar.xml|Quickbar_Group", then under sysduml if that fails.
    if (name.find(u':') != std::u16string::npos)
      paths = {name};
    else
      paths = {u"platformduml:" + name, u"sysduml:" + name};
    bool built = false;
    for (const auto& path : paths) {
      // One key that works is enough. A failure under the first key is expected for names that
      // live under the second, so it is not reported by itself.
      if (auto e = Create(path)) {
        built = true;
        e->Close();
        break;
      }
    }
    EXPECT_TRUE(built) << "no markup file has this element";
  }
}

TEST_F(VuMarkup, BuildsKindsAndPropertiesTheMarkupGives) {
  // The XML declaration has to be the very first thing in a document, so no line break may be put
  // between the opening of the raw string and it.
  const std::string xml = R"(<?xml version="1.0" encoding="utf-8"?>
<duml>
  <!-- a comment is allowed anywhere -->
  <Panel name="root" size="200,100" margins="1,2,3,4" anchor="TOPLEFT,RIGHT" style="dark" layoutMode="2">
    <Button name="btnOK" text="OK &amp; go" tip="Tip" icon="platformres:ok.png" state="1" enabled="false"/>
    <Label name="lbl" text="Grüße" hidden="1" reportId="r1" pos="12,3"/>
    <Image name="img" image="platformres:a.png" focusable="true" autoWidth="1" autoHeight="0" floating="1"/>
    <Element kind="{A280366E-B916-4930-9027-24D7F60134F3}" name="byGuid"/>
    <Element kind="DropDownButton" name="byName" icon="x.png"/>
  </Panel>
</duml>)";
  HRESULT hr = E_FAIL;
  auto root = FromText(xml, u"root", &hr);
  ASSERT_EQ(hr, S_OK);
  // The dump lists properties alphabetically after the name, whatever order the markup used, and
  // indents children by two spaces. It also shows the parsed values: size "200,100" becomes
  // 200x100, enabled "false" becomes 0, and &amp; becomes a plain ampersand. The kind may be given
  // as an id or a name: the id used for byGuid comes out as an Image.
  EXPECT_EQ(kw::vu::DumpTree(root.get()),
            "Panel \"root\" anchor=\"TOPLEFT,RIGHT\" layoutMode=2 margins=(1,2,3,4) size=200x100 style=\"dark\"\n"
            "  Button \"btnOK\" enabled=0 icon=\"platformres:ok.png\" state=1 text=\"OK & go\" tip=\"Tip\"\n"
            "  Label \"lbl\" hidden=1 pos=12,3 reportId=\"r1\" text=\"Grüße\"\n"
            "  Image \"img\" autoHeight=0 autoWidth=1 floating=1 focusable=1 image=\"platformres:a.png\"\n"
            "  Image \"byGuid\"\n"
            "  DropDownButton \"byName\" icon=\"x.png\"\n");
  root->Close();
}

// The search follows document order, going down into a branch before moving on to its siblings.
// The nested "deep" with text 1 therefore wins over the top-level one with text 2, which a
// level-by-level search would have met first.
TEST_F(VuMarkup, BuildsTheFirstElementOfTheNameAtAnyDepth) {
  const std::string xml = R"(<duml>
  <Panel name="outer"><Panel name="inner"><Label name="deep" text="1"/></Panel></Panel>
  <Label name="deep" text="2"/>
</duml>)";
  HRESULT hr = E_FAIL;
  auto deep = FromText(xml, u"deep", &hr);
  ASSERT_EQ(hr, S_OK);
  EXPECT_EQ(kw::vu::DumpTree(deep.get()), "Label \"deep\" text=\"1\"\n");
  deep->Close();
  auto inner = FromText(xml, u"inner", &hr);
  ASSERT_EQ(hr, S_OK);
  // Building "inner" brings its subtree along but not "outer" above it, so the dump starts with
  // inner at no indent.
  EXPECT_EQ(kw::vu::DumpTree(inner.get()), "Panel \"inner\"\n  Label \"deep\" text=\"1\"\n");
  inner->Close();
}

// Makes a chain of panels, p0 outermost and p(levels - 1) innermost. The duml root is not part of
// the count, so Nested(32) has exactly 32 levels of elements starting at p0.
std::string Nested(int levels) {
  std::string xml = "<duml>";
  for (int i = 0; i < levels; ++i) xml += "<Panel name=\"p" + std::to_string(i) + "\">";
  for (int i = 0; i < levels; ++i) xml += "</Panel>";
  return xml + "</duml>";
}

// Makes count labels under one panel, so building "root" creates count + 1 elements.
std::string Many(int count) {
  std::string xml = "<duml><Panel name=\"root\">";
  for (int i = 0; i < count; ++i) xml += "<Label/>";
  return xml + "</Panel></duml>";
}

TEST_F(VuMarkup, RefusesBrokenMarkupAndLeavesNothingBehind) {
  struct Case {
    const char* what;
    std::string xml;
    std::u16string element;
    HRESULT expected;
  };
  // Both sides of each bound are tested: 32 levels pass and 33 fail, and Many(4095) with its panel
  // makes 4096 elements and passes while Many(4096) makes 4097 and fails. Both bounds apply to the
  // element being built, not to the document: in Nested(5000), p4990 has only the ten levels p4990
  // to p4999 to build. The "bad child" case fails after several elements were already made, which
  // tests the cleanup of a half-built tree.
  const std::vector<Case> cases = {
      {"not XML", "<duml><Panel name=\"a\">", u"a", kw::vu::VU_E_MARKUP_INVALID},
      {"empty", "", u"a", kw::vu::VU_E_MARKUP_INVALID},
      {"another root", "<ui><Panel name=\"a\"/></ui>", u"a", kw::vu::VU_E_MARKUP_INVALID},
      {"no such element", "<duml><Panel name=\"a\"/></duml>", u"b", kw::vu::VU_E_MARKUP_NO_ELEMENT},
      {"unknown kind", "<duml><Widget name=\"a\"/></duml>", u"a", CLASS_E_CLASSNOTAVAILABLE},
      {"unknown kind id", "<duml><Element kind=\"{00000000-1111-2222-3333-444444444444}\" name=\"a\"/></duml>", u"a",
       CLASS_E_CLASSNOTAVAILABLE},
      {"unknown attribute", "<duml><Panel name=\"a\" colour=\"red\"/></duml>", u"a", kw::vu::VU_E_MARKUP_INVALID},
      {"bad size", "<duml><Panel name=\"a\" size=\"10\"/></duml>", u"a", kw::vu::VU_E_MARKUP_INVALID},
      {"size too large", "<duml><Panel name=\"a\" size=\"10,99999999999\"/></duml>", u"a",
       kw::vu::VU_E_MARKUP_INVALID},
      {"bad margins", "<duml><Panel name=\"a\" margins=\"1,2,3,x\"/></duml>", u"a", kw::vu::VU_E_MARKUP_INVALID},
      {"bad flag", "<duml><Panel name=\"a\" hidden=\"yes\"/></duml>", u"a", kw::vu::VU_E_MARKUP_INVALID},
      {"icon on a panel", "<duml><Panel name=\"a\" icon=\"x\"/></duml>", u"a", kw::vu::VU_E_MARKUP_INVALID},
      {"image on a button", "<duml><Button name=\"a\" image=\"x\"/></duml>", u"a", kw::vu::VU_E_MARKUP_INVALID},
      {"negative state", "<duml><Button name=\"a\" state=\"-1\"/></duml>", u"a", kw::vu::VU_E_MARKUP_INVALID},
      {"text between elements", "<duml><Panel name=\"a\">hello<Label/></Panel></duml>", u"a",
       kw::vu::VU_E_MARKUP_INVALID},
      {"bad child after good ones", "<duml><Panel name=\"a\"><Label/><Panel><Label/><Widget/></Panel></Panel></duml>",
       u"a", CLASS_E_CLASSNOTAVAILABLE},
      {"32 levels", Nested(32), u"p0", S_OK},
      {"33 levels", Nested(33), u"p0", kw::vu::VU_E_MARKUP_INVALID},
      {"4096 elements", Many(4095), u"root", S_OK},
      {"4097 elements", Many(4096), u"root", kw::vu::VU_E_MARKUP_INVALID},
      {"a deep document above the element", Nested(5000), u"p4990", S_OK},
      {"no element name", "<duml><Panel name=\"a\"/></duml>", u"", E_INVALIDARG},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Taken anew for each case, so a leak is reported against the case that caused it and not
    // against those after it.
    const long before = kw::LiveHostObjectCount();
    HRESULT hr = E_FAIL;
    auto e = FromText(c.xml, c.element, &hr);
    EXPECT_EQ(hr, c.expected);
    // The pointer and the code must agree: a refused document leaves the output null, and an
    // accepted one fills it.
    EXPECT_EQ(e != nullptr, SUCCEEDED(c.expected));
    if (e) e->Close();
    // The pointer still holds a reference after Close, so it has to be dropped before the objects
    // are counted.
    e.reset();
    EXPECT_EQ(kw::LiveHostObjectCount(), before);
  }
}

// A refusal for a bound or for the document's form says which one it was.
TEST_F(VuMarkup, RefusalsSayWhichBoundOrRuleTheyBroke) {
  const struct {
    std::string xml;
    std::u16string element;
    const char* why;
  } cases[] = {
      {Nested(33), u"p0", "more than 32 levels of elements"},
      {Many(4096), u"root", "more than 4096 elements"},
      {"<duml><Panel name=\"a\" colour=\"red\"/></duml>", u"a", "unknown attribute colour"},
      {"<duml><Panel name=\"a\">hello<Label/></Panel></duml>", u"a", "text between elements"},
      {"<ui><Panel name=\"a\"/></ui>", u"a", "the root is not <duml>"},
      {"<duml><Panel name=\"a\"/></duml>", u"a", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    HRESULT hr = E_FAIL;
    auto e = FromText(c.xml, c.element, &hr);
    if (e) e->Close();
    EXPECT_EQ(kw::vu::LastMarkupRefusal(), c.why);
  }
  // A missing file is refused before there is any markup to read, yet it has to set a reason as
  // well. This goes through the path-based call because the in-memory one has no file to miss.
  kw::ComPtr<IVuElement> e;
  EXPECT_EQ(Util::Vu::RawCreateVuElementByDuml(u"platformduml:ChatFrame\\Missing.xml|a", e.put(), nullptr, nullptr, 0),
            kw::vu::VU_E_MARKUP_FILE_NOT_FOUND);
  EXPECT_EQ(kw::vu::LastMarkupRefusal(), "no such file");
}

TEST_F(VuMarkup, PathNamesAFileAndAnElement) {
  struct Case {
    const char* what;
    std::u16string path;
    HRESULT expected;
  };
  // A path without a bar, or with nothing after it, is an invalid argument and does not mean the
  // whole file. A missing key, a wrong key and a ".." path all give the same code as an absent
  // file, and a file under platformduml is not looked for when sysduml was asked for.
  const std::vector<Case> cases = {
      {"key, file and element", u"platformduml:ChatFrame\\GroupChatFrame.xml|imgGroupLevel", S_OK},
      {"forward slashes", u"platformduml:ChatFrame/GroupChatFrame.xml|imgGroupLevel", S_OK},
      {"no element", u"platformduml:ChatFrame\\GroupChatFrame.xml", E_INVALIDARG},
      {"empty element", u"platformduml:ChatFrame\\GroupChatFrame.xml|", E_INVALIDARG},
      {"empty", u"", E_INVALIDARG},
      {"missing file", u"platformduml:ChatFrame\\Missing.xml|imgGroupLevel", kw::vu::VU_E_MARKUP_FILE_NOT_FOUND},
      {"missing element", u"platformduml:ChatFrame\\GroupChatFrame.xml|imgNothing", kw::vu::VU_E_MARKUP_NO_ELEMENT},
      {"a way out of the key", u"platformduml:..\\duml\\ChatFrame\\GroupChatFrame.xml|imgGroupLevel",
       kw::vu::VU_E_MARKUP_FILE_NOT_FOUND},
      {"no key", u"ChatFrame\\GroupChatFrame.xml|imgGroupLevel", kw::vu::VU_E_MARKUP_FILE_NOT_FOUND},
      {"another file's key", u"sysduml:ChatFrame\\GroupChatFrame.xml|imgGroupLevel",
       kw::vu::VU_E_MARKUP_FILE_NOT_FOUND},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HRESULT hr = E_FAIL;
    auto e = Create(c.path, nullptr, &hr);
    EXPECT_EQ(hr, c.expected);
    EXPECT_EQ(e != nullptr, hr == S_OK);
    if (e) e->Close();
  }
  ComPtr<IVuElement> unused;
  // The two null arguments have different codes: a null path is E_INVALIDARG, like an empty one,
  // while a null output pointer is E_POINTER even though the path is good.
  EXPECT_EQ(Util::Vu::RawCreateVuElementByDuml(nullptr, unused.put(), nullptr, nullptr, 0), E_INVALIDARG);
  EXPECT_EQ(Util::Vu::RawCreateVuElementByDuml(u"platformduml:ChatFrame\\GroupChatFrame.xml|imgGroupLevel", nullptr,
                                               nullptr, nullptr, 0),
            E_POINTER);
}

TEST_F(VuMarkup, CreatesUnderTheParentAndRecordsEachCall) {
  auto root = kw::vu::CreateElement(IVuPanel::iid, u"root");
  ASSERT_TRUE(root);
  ComPtr<IVuElement> icon;
  CKwBSTR argument(u"skin=blue");
  ASSERT_EQ(Util::Vu::RawCreateVuElementByDuml(u"platformduml:ChatFrame\\GroupChatFrame.xml|imgGroupLevel",
                                               icon.put(), root.get(), argument, 3),
            S_OK);
  // Compares pointers, so the element found under root must be the very one returned to the
  // caller, not a second copy.
  EXPECT_EQ(kw::vu::FindByPath(root.get(), u"imgGroupLevel"), icon);
  ComPtr<IVuElement> none;
  // A call that fails is made on purpose, with a null argument, to show that it is recorded too.
  // Its null argument is expected as an empty string in the log.
  Util::Vu::RawCreateVuElementByDuml(u"platformduml:Missing.xml|x", none.put(), nullptr, nullptr, 0);

  // This is a copy of the log, taken in call order. The exact count of two relies on the reset in
  // SetUp having emptied the log.
  const auto calls = kw::vu::MarkupCalls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_FALSE(calls[0].init);
  EXPECT_EQ(calls[0].path, u"platformduml:ChatFrame\\GroupChatFrame.xml|imgGroupLevel");
  EXPECT_EQ(calls[0].argument, u"skin=blue");
  EXPECT_EQ(calls[0].flags, 3);
  EXPECT_EQ(calls[0].result, S_OK);
  EXPECT_EQ(calls[1].argument, u"");
  EXPECT_EQ(calls[1].result, kw::vu::VU_E_MARKUP_FILE_NOT_FOUND);
  // Closing root is meant to take the icon beneath it down as well; the fixture's count would show
  // it if something stayed alive.
  root->Close();

  kw::ResetPlatform();
  EXPECT_TRUE(kw::vu::MarkupCalls().empty());
}

// The same target goes through two refused calls and then a good one, so the test also shows that
// a refusal leaves the element usable.
TEST_F(VuMarkup, InitBuildsIntoAnExistingElement) {
  const std::string xml = R"(<duml>
  <PanelCtrl name="Window" size="300,200"><Panel name="First"/><Label name="Title" text="t"/></PanelCtrl>
  <PanelCtrl name="Broken"><Panel name="First"/><Widget/></PanelCtrl>
  <Image name="Picture"/>
</duml>)";
  auto parent = kw::vu::CreateElement(IVuFrame::iid, u"frame");
  ComPtr<IVuElement> target;
  ASSERT_EQ(Util::Vu::CreateObject(IAppChatFramePanelCtrl::iid, IVuElement::iid, target.put_void()), S_OK);

  // Picture is an Image and the target is a PanelCtrl, so the markup's kind does not fit the
  // element it should fill.
  EXPECT_EQ(kw::vu::InitFromMarkupText(xml, u"Picture", target.get(), parent.get()), E_NOINTERFACE);
  EXPECT_EQ(kw::vu::InitFromMarkupText(xml, u"Broken", target.get(), parent.get()), CLASS_E_CLASSNOTAVAILABLE);
  // What the failed call made is gone again; the element itself stays the caller's.
  EXPECT_EQ(kw::vu::DumpTree(parent.get()), "Frame \"frame\"\n  PanelCtrl \"Broken\"\n");

  ASSERT_EQ(kw::vu::InitFromMarkupText(xml, u"Window", target.get(), parent.get()), S_OK);
  // The retry replaces the name and adds the size and children. The frame still has one child, so
  // initialising an element already under its parent must not attach it twice.
  EXPECT_EQ(kw::vu::DumpTree(parent.get()),
            "Frame \"frame\"\n"
            "  PanelCtrl \"Window\" size=300x200\n"
            "    Panel \"First\"\n"
            "    Label \"Title\" text=\"t\"\n");
  EXPECT_EQ(kw::vu::InitFromMarkupText(xml, u"Window", nullptr, parent.get()), E_INVALIDARG);
  parent->Close();
}

TEST_F(VuMarkup, InitFromAFileRecordsTheCall) {
  ComPtr<IVuElement> target;
  ASSERT_EQ(Util::Vu::CreateObject(IVuImage::iid, IVuElement::iid, target.put_void()), S_OK);
  EXPECT_EQ(Util::Vu::RawInitVuElementByDuml(u"platformduml:ChatFrame\\GroupChatFrame.xml|imgGroupProfileIcon",
                                             target.get(), nullptr, nullptr, 1),
            S_OK);
  // The prefix is exactly 28 characters: 5 for Image, a space, 21 for the quoted name, and a
  // closing space. That last space means at least one property follows, without tying the test to
  // the values in the shipped file.
  EXPECT_EQ(kw::vu::DumpTree(target.get()).substr(0, 28), "Image \"imgGroupProfileIcon\" ");
  EXPECT_EQ(Util::Vu::RawInitVuElementByDuml(u"platformduml:ChatFrame\\GroupChatFrame.xml|imgGroupLevel", nullptr,
                                             nullptr, nullptr, 0),
            E_INVALIDARG);
  const auto calls = kw::vu::MarkupCalls();
  // The call refused for its null target is counted as well. The init flag is what tells these
  // entries from those of the creating call.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_TRUE(calls[0].init);
  EXPECT_EQ(calls[0].flags, 1);
  EXPECT_EQ(calls[1].result, E_INVALIDARG);
  target->Close();
}

TEST_F(VuMarkup, AnIdTheRegistryMapsIsMadeThroughIt) {
  constexpr GUID id = "{5B2D7E10-4C3A-4E8F-9A61-0D7C2B3E4F51}"_guid;
  // Without a mapping, an id that is no known kind is refused with CLASS_E_CLASSNOTAVAILABLE. With
  // one, the loader calls this factory, and what it makes decides the kind, so the dump below
  // shows a Label. The id here and the one in the markup text must stay equal.
  kw::MapObject(id, [](REFIID riid, void** out) { return Util::Vu::CreateObject(IVuLabel::iid, riid, out); });
  HRESULT hr = E_FAIL;
  auto e = FromText("<duml><Element kind=\"{5B2D7E10-4C3A-4E8F-9A61-0D7C2B3E4F51}\" name=\"mapped\"/></duml>",
                    u"mapped", &hr);
  ASSERT_EQ(hr, S_OK);
  EXPECT_EQ(kw::vu::DumpTree(e.get()), "Label \"mapped\"\n");
  e->Close();
}

TEST_F(VuMarkup, LookupKindsAreMadeByNameAndId) {
  const std::vector<std::pair<std::string, IID>> kinds = {{"EditCtrl", IVuEditCtrl::iid},
                                                          {"ListCtrl", IVuListCtrl::iid},
                                                          {"DockPanel", IVuDockPanel::iid},
                                                          {"KindD17D13BB", IVuKindD17D13BB::iid}};
  for (const auto& [name, iid] : kinds) {
    SCOPED_TRACE(name);
    // The name is only resolved to an id here; the element is then built from the id. The same id
    // must also be an interface the new element answers, so a kind registered under the wrong
    // class would be caught.
    EXPECT_EQ(kw::vu::FindElementKind(name), iid);
    auto e = kw::vu::CreateElement(iid, u"x");
    ASSERT_TRUE(e);
    EXPECT_TRUE(Answers(e.get(), iid));
    e->Close();
  }
}

}  // namespace
