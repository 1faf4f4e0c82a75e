// Markup creation with the core's default argument, the perf records around initialisation, the
// typed lookups by name and the default web host sink.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Frame/DefaultIEHostSink.h"
#include "Frame/Module.h"
#include "Frame/PathKeys.h"
#include "Frame/VuElementHelpers.h"
#include "kw/com/ComObject.h"
#include "kw/core/HostCore.h"
#include "kw/plinth/Perf.h"
#include "kw/plinth/Platform.h"
#include "kw/plinth/TextConvert.h"
#include "kw/vu/UtilVu.h"
#include "kw/vu/VuHost.h"
#include "kw/vu/VuMarkup.h"

namespace {

using kw::ComPtr;

// The part before the bar names the markup file and the part after it the element inside that
// file. This one describes an image, which matters wherever an existing element is initialised
// from it.
const CKwStringW kIcon = PathKeyPlatformDuml() + u"ChatFrame\\GroupChatFrame.xml|imgGroupLevel";
// Same file but an element name it does not contain, so creation gets past the file and fails on
// the element. The missing file cases use a different path.
const CKwStringW kMissing = PathKeyPlatformDuml() + u"ChatFrame\\GroupChatFrame.xml|imgNothing";

// A core of a test's own: only its markup text is asked for.
class CMarkupCore : public kw::HostObject<IKwCore> {
 public:
  explicit CMarkupCore(std::u16string text) : text_(std::move(text)) {}
  HRESULT CreateObject(REFCLSID, REFIID, void**) override { return E_NOTIMPL; }
  HRESULT QueryService(REFGUID, void**) override { return E_NOTIMPL; }
  HRESULT GetExtPoint(REFIID, void**) override { return E_NOTIMPL; }
  HRESULT RegisterSink(REFIID, REFGUID, IKwData*, IUnknown*) override { return E_NOTIMPL; }
  HRESULT UnregisterByKey(REFIID, REFGUID) override { return E_NOTIMPL; }
  HRESULT UnregisterSink(REFIID, IUnknown*) override { return E_NOTIMPL; }
  HRESULT FireEvent(REFIID, REFGUID, BSTR, IUnknown*) override { return E_NOTIMPL; }
  // Allocates a new string on each call, which the caller then owns. A core without text still
  // returns S_OK, so a helper has to look at the text itself and not only at the result.
  HRESULT GetMarkupParam(BSTR* out) override {
    *out = kw::AllocBstr(text_);
    return S_OK;
  }

 private:
  std::u16string text_;
};

class VuElementHelpersTest : public testing::Test {
 protected:
  // The object count is taken last, so whatever the reset and the default text bring into being
  // belongs to the baseline.
  void SetUp() override {
    kw::ResetPlatform();
    kw::SetMarkupParam(u"skin=default");
    objects_ = kw::LiveHostObjectCount();
  }
  // Resets first, so that objects held only by the platform are gone before counting. The smart
  // pointers of the test body have been destroyed by then, so a higher count means a reference or
  // an unclosed element was left over.
  void TearDown() override {
    kw::ResetPlatform();
    EXPECT_EQ(kw::LiveHostObjectCount(), objects_) << "object leaked";
  }
  // The marker for no call is kept apart from an empty argument, because one test expects the
  // markup to be built with exactly that. The call list is copied into a local, so the last entry
  // stays valid while it is read.
  static std::u16string LastArgument() {
    const auto calls = kw::vu::MarkupCalls();
    return calls.empty() ? u"<no call>" : calls.back().argument;
  }
  long objects_ = 0;
};

// Each argument goes through two routes, creating an element from markup and initialising one that
// already exists. Both must replace a missing argument in the same way.
TEST_F(VuElementHelpersTest, EmptyMarkupArgumentIsTheCoresDefaultText) {
  struct Case {
    const char* what;
    const char16_t* argument;  // null: a null BSTR
    std::u16string used;
  };
  const std::vector<Case> cases = {
      {"given", u"skin=red", u"skin=red"},
      {"empty", u"", u"skin=default"},
      {"null", nullptr, u"skin=default"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CKwBSTR argument;
    // Skipped for the null case, so the argument stays as it was default constructed and does not
    // become an assigned empty text.
    if (c.argument) argument = c.argument;
    ComPtr<IVuElement> icon;
    ASSERT_EQ(CreateVuElementByDuml(kIcon, icon.put(), nullptr, argument, 0), S_OK);
    EXPECT_EQ(LastArgument(), c.used);
    ComPtr<IVuElement> other;
    // The second route needs an element first, and of the kind the markup describes: initialising
    // a panel from this path would give E_NOINTERFACE.
    ASSERT_EQ(Util::Vu::CreateObject(IVuImage::iid, IVuElement::iid, other.put_void()), S_OK);
    ASSERT_EQ(Util::Vu::InitVuElementByDumlEx(kIcon, other.get(), nullptr, argument, 0), S_OK);
    EXPECT_EQ(LastArgument(), c.used);
    icon->Close();
    other->Close();
  }
}

TEST_F(VuElementHelpersTest, CoreVariantsTakeTheArgumentOfTheGivenCore) {
  const auto own = kw::MakeObject<CMarkupCore>(u"skin=own");
  // Answers successfully but with no text, which is a different situation from having no core at
  // all.
  const auto silent = kw::MakeObject<CMarkupCore>(u"");
  struct Case {
    const char* what;
    IKwCore* core;
    std::u16string used;
  };
  // The choice goes in steps: the text of the given core if it has one, otherwise that of the
  // platform core. The silent core therefore ends with skin=default and not with an empty
  // argument.
  const std::vector<Case> cases = {
      {"the platform core", nullptr, u"skin=default"},
      {"a given core", own.get(), u"skin=own"},
      {"a given core without text", silent.get(), u"skin=default"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ComPtr<IVuElement> icon;
    ASSERT_EQ(CreateVuElementByDumlEx(kIcon, icon.put(), nullptr, c.core), S_OK);
    EXPECT_EQ(LastArgument(), c.used);
    ComPtr<IVuElement> other;
    ASSERT_EQ(Util::Vu::CreateObject(IVuImage::iid, IVuElement::iid, other.put_void()), S_OK);
    // The flags value of 2 has no effect on the argument. It is there to be found again in the
    // recorded markup call.
    ASSERT_EQ(InitVuElementByDuml(kIcon, other.get(), nullptr, c.core, 2), S_OK);
    EXPECT_EQ(LastArgument(), c.used);
    EXPECT_EQ(kw::vu::MarkupCalls().back().flags, 2);
    icon->Close();
    other->Close();
  }
  // Without any core the markup is still built, with no argument.
  kw::SetCoreAvailable(false);
  // Placed after the table because the first and third rows depend on the platform core's text.
  ComPtr<IVuElement> icon;
  EXPECT_EQ(CreateVuElementByDumlEx(kIcon, icon.put(), nullptr, nullptr), S_OK);
  EXPECT_EQ(LastArgument(), u"");
  icon->Close();
}

// The same missing element is reported in two ways: the raw creation returns the framework's code,
// while the object variant turns it into E_FAIL. A caller that needs the cause has to use the raw
// one.
TEST_F(VuElementHelpersTest, CreationResults) {
  auto parent = kw::vu::CreateElement(IVuPanel::iid, u"parent");
  struct Case {
    const char* what;
    std::function<HRESULT(IVuElement**)> call;
    HRESULT expected;
  };
  const std::vector<Case> cases = {
      {"raw creation", [&](IVuElement** out) { return CreateVuElementByDuml(kIcon, out, parent.get(), nullptr, 0); },
       S_OK},
      {"raw creation, missing element",
       [&](IVuElement** out) { return CreateVuElementByDuml(kMissing, out, parent.get(), nullptr, 0); },
       kw::vu::VU_E_MARKUP_NO_ELEMENT},
      {"object", [&](IVuElement** out) { return CreateVuElementObject(kIcon, out, parent.get(), nullptr); }, S_OK},
      // The framework's own code is not passed on.
      {"object, missing element",
       [&](IVuElement** out) { return CreateVuElementObject(kMissing, out, parent.get(), nullptr); }, E_FAIL},
      {"with the core", [&](IVuElement** out) { return CreateVuElementByDumlEx(kIcon, out, parent.get(), nullptr); },
       S_OK},
      {"with the core, missing file",
       [&](IVuElement** out) {
         return CreateVuElementByDumlEx(PathKeyPlatformDuml() + u"Nothing.xml|x", out, parent.get(), nullptr);
       },
       E_FAIL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The helpers must overwrite this with null when they fail. Otherwise the smart pointer below
    // would adopt the bogus address and release it.
    IVuElement* out = reinterpret_cast<IVuElement*>(0x1);  // not null on entry
    EXPECT_EQ(c.call(&out), c.expected);
    EXPECT_EQ(out != nullptr, c.expected == S_OK);
    // Takes over the reference that the creation handed out without adding another. After a
    // failure the pointer is null and the checks inside the block are skipped.
    ComPtr<IVuElement> held = kw::Adopt(out);
    if (held) {
      ComPtr<IVuImage> image;
      EXPECT_EQ(held.As(&image), S_OK);
      ComPtr<IVuElement> up;
      EXPECT_EQ(held->GetParent(up.put()), S_OK);
      // Shows that the parent argument was really used to link the new element into the tree.
      EXPECT_EQ(up, parent);
      held->Close();
    }
  }
  // Without an out pointer there is nowhere to put the element, so the call is refused with
  // E_POINTER and not E_FAIL.
  EXPECT_EQ(CreateVuElementObject(kIcon, nullptr, nullptr, nullptr), E_POINTER);
  EXPECT_EQ(CreateVuElementByDumlEx(kIcon, nullptr, nullptr, nullptr), E_POINTER);
  parent->Close();
}

TEST_F(VuElementHelpersTest, InitWritesPerfRecordsAroundTheFrameworkCallAlsoWhenItFails) {
  ComPtr<IVuElement> image;
  ASSERT_EQ(Util::Vu::CreateObject(IVuImage::iid, IVuElement::iid, image.put_void()), S_OK);
  // Serves the wrong kind row: the markup describes an image, so a panel cannot be initialised
  // from it.
  ComPtr<IVuElement> panel;
  ASSERT_EQ(Util::Vu::CreateObject(IVuPanel::iid, IVuElement::iid, panel.put_void()), S_OK);
  struct Case {
    const char* what;
    CKwStringW path;
    IVuElement* element;
    HRESULT expected;
  };
  const std::vector<Case> cases = {
      {"built", kIcon, image.get(), S_OK},
      {"missing element", kMissing, image.get(), kw::vu::VU_E_MARKUP_NO_ELEMENT},
      {"wrong kind", kIcon, panel.get(), E_NOINTERFACE},
      {"no element", kIcon, nullptr, E_INVALIDARG},
      {"missing file", PathKeyPlatformDuml() + u"Nothing.xml|x", image.get(), kw::vu::VU_E_MARKUP_FILE_NOT_FOUND},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Emptied in each pass, so the two entries counted below belong to this one call.
    kw::Perfs().Clear();
    EXPECT_EQ(InitVuElementByDuml(c.path, c.element, nullptr, nullptr, 0), c.expected);
    const auto entries = kw::Perfs().Entries();
    // Two records are expected even for a null element or a missing file. The first must therefore
    // be written before anything can fail, and no early return may skip the second.
    ASSERT_EQ(entries.size(), 2u);
    // The whole path goes into the name, including the bar and the element. For the missing
    // element it ends in imgNothing, the closing bracket, and then .Begin or .End.
    const std::u16string name = u"*.InitVuElementByDumlEx<" + c.path.str() + u">";
    EXPECT_EQ(entries[0].name, name + u".Begin");
    EXPECT_EQ(entries[1].name, name + u".End");
    // Both records carry the same file, line and function, so these are fixed values that describe
    // the call as a whole, not the spot where each record is written.
    for (const auto& e : entries) {
      EXPECT_EQ(e.kind, kw::PerfKind::Point);
      EXPECT_EQ(e.file, u"Vu/Include/UtilVu");
      EXPECT_EQ(e.line, 173);
      EXPECT_EQ(e.level, 1);
      EXPECT_EQ(e.function, u"Util::Vu::InitVuElementByDumlEx");
    }
  }
  // Closed only after the loop, because several rows reuse the same image.
  image->Close();
  panel->Close();
}

// One child of each looked-up kind under a root, asked for with each instance's interface.
TEST_F(VuElementHelpersTest, GetElementByNameAnswersOnlyWithTheKindAskedFor) {
  auto root = kw::vu::CreateElement(IVuPanel::iid, u"root");
  const std::vector<std::pair<std::u16string, IID>> children = {
      {u"head", IVuHeadButton::iid}, {u"image", IVuImage::iid},   {u"button", IVuButton::iid},
      {u"web", IVuWebBrowser::iid},  {u"label", IVuLabel::iid},    {u"panel", IVuPanel::iid},
      {u"other", IVuKindD17D13BB::iid}, {u"edit", IVuEditCtrl::iid}, {u"list", IVuListCtrl::iid},
      {u"dock", IVuDockPanel::iid},
  };
  // The returned pointer is dropped at once. The child lives on because its parent holds it, which
  // the lookups below rely on.
  for (const auto& [name, kind] : children) ASSERT_TRUE(kw::vu::CreateElement(kind, name, root.get()));

  using Lookup = std::function<BOOL(IVuElement*, BSTR, IUnknown**)>;
  // The argument is a null pointer that is never followed; it only tells the compiler which
  // interface to use. The result hides that type behind one common signature, so all instances fit
  // into a single table.
  auto lookup = [](auto* typed) -> Lookup {
    using I = std::remove_pointer_t<decltype(typed)>;
    return [](IVuElement* parent, BSTR name, IUnknown** out) {
      // Would be passed on to the caller if a failed lookup left its out pointer alone, and the
      // check for null below would catch it.
      I* found = reinterpret_cast<I*>(0x1);  // not null on entry
      const BOOL ok = GetElementByName<I>(parent, name, &found);
      *out = found;
      return ok;
    };
  };
  struct Instance {
    const char* what;
    Lookup call;
    std::u16string answers;  // the one child that answers it
  };
  const std::vector<Instance> instances = {
      {"IVuHeadButton", lookup(static_cast<IVuHeadButton*>(nullptr)), u"head"},
      {"IVuImage", lookup(static_cast<IVuImage*>(nullptr)), u"image"},
      {"IVuButton", lookup(static_cast<IVuButton*>(nullptr)), u"button"},
      {"IVuWebBrowser", lookup(static_cast<IVuWebBrowser*>(nullptr)), u"web"},
      {"IVuLabel", lookup(static_cast<IVuLabel*>(nullptr)), u"label"},
      {"IVuPanel", lookup(static_cast<IVuPanel*>(nullptr)), u"panel"},
      {"IVuKindD17D13BB", lookup(static_cast<IVuKindD17D13BB*>(nullptr)), u"other"},
      {"IVuEditCtrl", lookup(static_cast<IVuEditCtrl*>(nullptr)), u"edit"},
      {"IVuListCtrl", lookup(static_cast<IVuListCtrl*>(nullptr)), u"list"},
      {"IVuDockPanel", lookup(static_cast<IVuDockPanel*>(nullptr)), u"dock"},
  };
  // Ten instances against ten children make 100 lookups, of which 11 succeed: one for each kind,
  // plus the head button when an image is asked for.
  for (const auto& instance : instances) {
    for (const auto& [name, kind] : children) {
      SCOPED_TRACE(std::string(instance.what) + " for " + Util::Convert::WSToUtf8(name));
      CKwBSTR text{std::u16string_view(name)};
      IUnknown* out = nullptr;
      const BOOL ok = instance.call(root.get(), text, &out);
      // A head button is an image too.
      const bool answers = name == instance.answers || (instance.answers == u"image" && name == u"head");
      EXPECT_EQ(ok, answers ? TRUE : FALSE);
      EXPECT_EQ(out != nullptr, ok == TRUE);
      // A successful lookup hands out a reference, so each one has to be given back or the count
      // in TearDown would be off.
      if (out) out->Release();
    }
  }
  // Every element is answered as IVuVisualElement; a missing name, a null argument give FALSE.
  const Lookup visual = lookup(static_cast<IVuVisualElement*>(nullptr));
  for (const auto& [name, kind] : children) {
    CKwBSTR text{std::u16string_view(name)};
    IUnknown* out = nullptr;
    EXPECT_TRUE(visual(root.get(), text, &out));
    if (out) out->Release();
  }
  CKwBSTR missing(u"nothing");
  IUnknown* out = reinterpret_cast<IUnknown*>(0x1);
  EXPECT_FALSE(visual(root.get(), missing, &out));
  EXPECT_EQ(out, nullptr);
  CKwBSTR image(u"image");
  EXPECT_FALSE(visual(nullptr, image, &out));
  EXPECT_EQ(out, nullptr);
  EXPECT_FALSE(visual(root.get(), nullptr, &out));
  EXPECT_EQ(out, nullptr);
  // Calls the template directly, because the wrapped lookups supply an out pointer of their own
  // and could not pass null here.
  EXPECT_FALSE(GetElementByName<IVuImage>(root.get(), image, nullptr));
  // No lookup kept a reference: closing and letting go ends the whole tree (checked in TearDown).
  root->Close();
}

TEST_F(VuElementHelpersTest, DefaultWebHostSinkAnswersAreFixed) {
  // Taken as a baseline, so the checks measure only what the sinks of this test add, whatever else
  // holds the module.
  const LONG locks = CTesselModule::Get().GetLockCount();
  ComPtr<IUnknown> first;
  ASSERT_TRUE(CreateDefaultIEHostSink(first.put()));
  // Each sink holds the module lock for as long as it lives, which makes the lock count a way to
  // see when the object is destroyed.
  EXPECT_EQ(CTesselModule::Get().GetLockCount(), locks + 1);
  ComPtr<IIEHostSink> sink = first.query<IIEHostSink>();
  ASSERT_TRUE(sink);
  POINT pt{};
  // Not null on entry, so the null found after the table shows that OnGetDropTarget cleared it
  // even though it returned S_OK.
  IUnknown* drop = reinterpret_cast<IUnknown*>(0x1);
  // Holds results and not closures: the calls run once, in order, while the table is being built.
  // The loop afterwards only compares, and the drop target has been written by then.
  struct Case {
    const char* slot;
    HRESULT result;
    HRESULT expected;
  };
  const std::vector<Case> cases = {
      {"3 Invoke", sink->Invoke(0, GUID_NULL, 0, 0, nullptr, nullptr, nullptr, nullptr), E_NOTIMPL},
      {"4 GetIDsOfNames", sink->GetIDsOfNames(GUID_NULL, nullptr, 0, 0, nullptr), E_NOTIMPL},
      {"5 OnDocComplete", sink->OnDocComplete(), E_NOTIMPL},
      {"6 ShowContextMenu", sink->ShowContextMenu(0, &pt, nullptr, nullptr), S_OK},
      {"7 OnClickFocus", sink->OnClickFocus(), E_NOTIMPL},
      {"8 OnShowMessage", sink->OnShowMessage(), E_FAIL},
      {"9 OnRefresh", sink->OnRefresh(), S_OK},
      {"10 OnGetDropTarget", sink->OnGetDropTarget(nullptr, &drop), S_OK},
      {"11 OnScriptError", sink->OnScriptError(), S_OK},
  };
  for (const auto& c : cases) EXPECT_EQ(c.result, c.expected) << c.slot;
  EXPECT_EQ(drop, nullptr);
  ComPtr<IUnknown> unknown;
  // COM identity: asking any interface of an object for IUnknown must give the same pointer, so
  // the comparison with the first one is meaningful.
  EXPECT_EQ(sink->QueryInterface(IUnknown::iid, unknown.put_void()), S_OK);
  EXPECT_EQ(unknown, first);
  // The sink has Invoke and GetIDsOfNames but in slots 3 and 4, where IDispatch has other methods.
  // Answering to that id would send a caller into the wrong slots.
  ComPtr<IDispatch> dispatch;
  EXPECT_EQ(sink->QueryInterface(IDispatch::iid, dispatch.put_void()), E_NOINTERFACE);

  // A second call makes an independent object.
  ComPtr<IUnknown> second;
  ASSERT_TRUE(CreateDefaultIEHostSink(second.put()));
  EXPECT_NE(second, first);
  EXPECT_EQ(CTesselModule::Get().GetLockCount(), locks + 2);
  // The first object has three holders here: the sink interface, the queried IUnknown and the
  // original pointer. The lock falls only when all three have let go, and the one that remains
  // belongs to the second object.
  sink.reset();
  unknown.reset();
  first.reset();
  EXPECT_EQ(CTesselModule::Get().GetLockCount(), locks + 1);
  second.reset();
  EXPECT_EQ(CTesselModule::Get().GetLockCount(), locks);
  EXPECT_FALSE(CreateDefaultIEHostSink(nullptr));
}

TEST_F(VuElementHelpersTest, DefaultWebHostSinkGoesToAWebElement) {
  auto web = kw::vu::CreateElement(IVuIE::iid, u"page");
  ComPtr<IUnknown> sink;
  ASSERT_TRUE(CreateDefaultIEHostSink(sink.put()));
  ComPtr<IVuIE> ie = web.query<IVuIE>();
  ASSERT_TRUE(ie);
  EXPECT_EQ(ie->SetHostSink(sink.query<IIEHostSink>().get()), S_OK);
  // Both sides are pointers to the same interface type, so plain equality is enough to show that
  // the element kept this very sink.
  EXPECT_EQ(kw::vu::GetHostSink(web.get()).get(), sink.query<IIEHostSink>().get());
  web->Close();
}

}  // namespace
