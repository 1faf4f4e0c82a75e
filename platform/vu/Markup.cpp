// The markup loader (format: kw/vu/VuMarkup.h).
#include "kw/vu/VuMarkup.h"

#include <pugixml.hpp>

#include <charconv>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "kw/com/ComPtr.h"
#include "kw/plinth/FS.h"
#include "kw/plinth/KwString.h"
#include "kw/plinth/Platform.h"
#include "kw/plinth/TextConvert.h"
#include "kw/vu/UtilVu.h"
#include "kw/vu/VuElementImpl.h"
#include "kw/vu/VuHost.h"
#include "kw/vu/VuKinds.h"
#include "kw/vu/VuTabKinds.h"

namespace kw::vu {
namespace {

// Bounds that keep a broken or hostile file from exhausting the stack or the tree.
constexpr int kMaxDepth = 32;
constexpr int kMaxElements = 4096;
// This is 1,048,576 bytes. ReadMarkup shifts it right by 20 to print the limit in MiB, so a value
// that is no whole number of MiB would be rounded down in the message. Markup passed as text does
// not go through this bound.
constexpr size_t kMaxFileBytes = size_t{1} << 20;

// Allocated once and not freed, so the list stays usable while other statics are being destroyed
// at exit.
std::vector<MarkupCall>& Calls() {
  static auto* calls = new std::vector<MarkupCall>();
  return *calls;
}

// Hooks the call list into the platform reset when the library loads. The refusal reason is not
// part of the reset; the entry points clear it themselves.
const bool registered = [] {
  kw::RegisterResetHook([] { Calls().clear(); });
  return true;
}();

// Why the build under way failed, when a bound or the document's form refused it.
std::string& Why() {
  static std::string why;
  return why;
}

// Keeps the first reason given and hands hr back, so a caller can refuse in one return statement.
// Because later reasons are dropped, each entry point has to clear Why before it starts, or an old
// reason would hide the new one.
HRESULT Refuse(HRESULT hr, std::string why) {
  if (Why().empty()) Why() = std::move(why);
  return hr;
}

// Copies path and argument, since the caller's strings need not outlive the call, and passes hr
// through. The argument and flags are only noted here; they have no influence on what is built.
HRESULT Record(bool init, LPCWSTR path, BSTR argument, int flags, HRESULT hr) {
  Calls().push_back({init, std::u16string(CKwStringW::ViewOf(path)), std::u16string(kw::BstrView(argument)), flags, hr});
  return hr;
}

// ---- reading the document -----------------------------------------------------------------------

struct Document {
  // Owns the memory behind root and every node or attribute handle taken from it, so the Document
  // must outlive the whole build.
  pugi::xml_document xml;
  pugi::xml_node root;
};

HRESULT Parse(std::string_view text, Document* doc) {
  // With parse_default, pugixml drops comments, processing instructions and text that is only
  // white space, so indentation between elements does not reach BuildChildren as text.
  const pugi::xml_parse_result parsed =
      doc->xml.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
  if (!parsed)
    return Refuse(VU_E_MARKUP_INVALID, std::string("not well-formed XML at offset ") + std::to_string(parsed.offset) +
                                           ": " + parsed.description());
  doc->root = doc->xml.document_element();
  if (!doc->root || std::strcmp(doc->root.name(), "duml") != 0) return Refuse(VU_E_MARKUP_INVALID, "the root is not <duml>");
  return S_OK;
}

// The first element named name, depth first in document order; null when none. Iterative, so that
// a deep document cannot exhaust the stack before the depth bound is checked.
pugi::xml_node FindNamed(const pugi::xml_node& root, std::u16string_view name) {
  const std::string wanted = Util::Convert::WSToUtf8(name);
  // Walks the descendants of root; root itself is not compared. When a name occurs twice, the
  // first in document order wins.
  for (pugi::xml_node n = root.first_child(); n;) {
    if (n.type() == pugi::node_element) {
      const pugi::xml_attribute a = n.attribute("name");
      if (a && wanted == a.value()) return n;
    }
    if (n.first_child()) {
      n = n.first_child();
      continue;
    }
    while (n && !n.next_sibling() && n != root) n = n.parent();
    // The climb stops at a node with a next sibling or at root. For a root holding A (with child
    // B) and C, the walk goes A, B, back up to A, then on to C; after C it reaches root and ends.
    if (!n || n == root) break;
    n = n.next_sibling();
  }
  return {};
}

// ---- attribute values ---------------------------------------------------------------------------

bool ParseLong(std::string_view text, LONG* out) {
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  // from_chars takes no leading space or plus sign and reports overflow as an error. The ptr check
  // refuses trailing characters, so "12px" fails although 12 was read.
  auto [ptr, ec] = std::from_chars(text.data(), end, *out);
  return ec == std::errc() && ptr == end;
}

// "a,b" or "a,b,c,d".
bool ParseLongs(std::string_view text, LONG* values, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const size_t comma = text.find(',');
    const bool last = i + 1 == count;
    // A comma must be present before each value but the last, and absent at the last. With count
    // 2, "10,20" gives 10 and 20, "10" fails at the first value and "10,20,30" at the second.
    // Values parsed before a failure stay written, so callers use the array only on true.
    if (last != (comma == std::string_view::npos)) return false;
    if (!ParseLong(text.substr(0, comma), &values[i])) return false;
    if (!last) text.remove_prefix(comma + 1);
  }
  return true;
}

// Accepts just these four spellings, in lower case; for other text it returns false and leaves out
// as it was.
bool ParseBool(std::string_view text, BOOL* out) {
  if (text == "1" || text == "true") {
    *out = TRUE;
    return true;
  }
  if (text == "0" || text == "false") {
    *out = FALSE;
    return true;
  }
  return false;
}

// Runs call with the attribute's text as a BSTR.
HRESULT WithText(const pugi::xml_attribute& a, const std::function<HRESULT(BSTR)>& call) {
  CKwBSTR text(Util::Convert::Utf8ToWS(std::string_view(a.value())));
  // A null string is replaced by an empty one, so that setters get a real string for an empty
  // attribute.
  if (!text.m_str) text = u"";
  return call(text);
}

// Null means the element lacks the interface. ApplyAttribute uses this to choose a setter by what
// the element can do, not by its kind, so element classes from outside the framework work too.
template <class I>
ComPtr<I> As(IVuElement* e) {
  ComPtr<I> p;
  if (FAILED(e->QueryInterface(I::iid, p.put_void()))) return nullptr;
  return p;
}

// Sets one attribute on the element through its interfaces.
HRESULT ApplyAttribute(IVuElement* e, const pugi::xml_attribute& a) {
  const std::string_view key = a.name();
  const std::string_view value = a.value();
  if (key == "kind") return S_OK;  // read when the element was made
  if (key == "name") return WithText(a, [&](BSTR t) { return e->SetName(t); });
  if (key == "tip") return WithText(a, [&](BSTR t) { return e->SetTip(t); });
  if (key == "anchor") return WithText(a, [&](BSTR t) { return e->SetAnchor(t); });
  if (key == "reportId") return WithText(a, [&](BSTR t) { return e->SetReportId(t); });
  if (key == "style") return WithText(a, [&](BSTR t) { return e->SetStyleName(t); });
  // The interfaces are tried first so that a button or menu item goes through its own SetText;
  // writing the core property is the fallback.
  if (key == "text") {
    if (auto b = As<IVuButton>(e)) return WithText(a, [&](BSTR t) { return b->SetText(t); });
    if (auto m = As<IVuMenuItem>(e)) return WithText(a, [&](BSTR t) { return m->SetText(t); });
    // Labels and panels show their text without an interface for it.
    ElementCore* core = CoreOf(e);
    if (!core) return VU_E_MARKUP_INVALID;
    return WithText(a, [&](BSTR t) {
      core->SetText("text", t);
      return S_OK;
    });
  }
  if (key == "icon") {
    if (auto b = As<IVuButton>(e)) return WithText(a, [&](BSTR t) { return b->SetIcon(t); });
    if (auto d = As<IVuDropDownButton>(e)) return WithText(a, [&](BSTR t) { return d->SetIcon(t); });
    if (auto m = As<IVuMenuItem>(e)) return WithText(a, [&](BSTR t) { return m->SetIcon(t); });
    return VU_E_MARKUP_INVALID;
  }
  if (key == "image") {
    auto i = As<IVuImage>(e);
    return i ? WithText(a, [&](BSTR t) { return i->SetImageFile(t); }) : VU_E_MARKUP_INVALID;
  }
  if (key == "page") {
    auto t = As<IVuTabButton>(e);
    return t ? WithText(a, [&](BSTR v) { return t->SetPage(v); }) : VU_E_MARKUP_INVALID;
  }
  if (key == "state") {
    LONG state = 0;
    // Negative numbers are refused before the cast, which would turn -1 into 4294967295.
    if (!ParseLong(value, &state) || state < 0) return VU_E_MARKUP_INVALID;
    if (auto b = As<IVuButton>(e)) return b->SetState(static_cast<DWORD>(state));
    if (auto d = As<IVuDropDownButton>(e)) return d->SetState(static_cast<DWORD>(state));
    if (auto t = As<IVuTabButton>(e)) return t->SetState(static_cast<DWORD>(state));
    return VU_E_MARKUP_INVALID;
  }
  if (key == "size") {
    LONG v[2];
    if (!ParseLongs(value, v, 2)) return VU_E_MARKUP_INVALID;
    return e->SetSize(SIZE{v[0], v[1]});
  }
  if (key == "pos") {
    LONG v[2];
    if (!ParseLongs(value, v, 2)) return VU_E_MARKUP_INVALID;
    return e->SetPos(v[0], v[1]);
  }
  // The order is that of RECT: "4,2,6,3" means left 4, top 2, right 6, bottom 3.
  if (key == "margins") {
    LONG v[4];
    if (!ParseLongs(value, v, 4)) return VU_E_MARKUP_INVALID;
    return e->SetMargins(RECT{v[0], v[1], v[2], v[3]});
  }
  if (key == "layoutMode") {
    LONG mode = 0;
    if (!ParseLong(value, &mode) || mode < 0) return VU_E_MARKUP_INVALID;
    return e->SetLayoutMode(static_cast<DWORD>(mode));
  }
  BOOL flag = FALSE;
  using Setter = HRESULT (IVuElement::*)(BOOL);
  // Maps each yes/no attribute to its IVuElement setter, so another such attribute needs only a
  // row here.
  static const std::pair<std::string_view, Setter> flags[] = {
      {"hidden", &IVuElement::SetHidden},         {"enabled", &IVuElement::SetEnabled},
      {"focusable", &IVuElement::SetFocusable},   {"autoWidth", &IVuElement::SetAutoWidth},
      {"autoHeight", &IVuElement::SetAutoHeight}, {"floating", &IVuElement::SetFloating},
  };
  for (const auto& [name, setter] : flags) {
    if (key != name) continue;
    if (!ParseBool(value, &flag)) return VU_E_MARKUP_INVALID;
    return (e->*setter)(flag);
  }
  // Only an unknown name leaves a reason. A bad value for a known attribute returns the same code
  // with the reason still empty.
  return Refuse(VU_E_MARKUP_INVALID, "unknown attribute " + std::string(key));
}

HRESULT KindOf(const pugi::xml_node& node, CLSID* kind) {
  // The kind attribute takes precedence over the tag name, and both are looked up the same way:
  // first as a registered kind, then as GUID text.
  const pugi::xml_attribute a = node.attribute("kind");
  const std::string_view text = a ? a.value() : node.name();
  if (const auto found = FindElementKind(text)) {
    *kind = *found;
    return S_OK;
  }
  // An id that is no kind of the framework's may still name an element class the platform's
  // registry knows (a module's element class); creation tells.
  if (const auto id = kw::GuidFromString(text)) {
    *kind = *id;
    return S_OK;
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT ApplyAttributes(IVuElement* e, const pugi::xml_node& node) {
  // The name first, so that what a kind does with its other settings already sees it.
  if (const pugi::xml_attribute name = node.attribute("name")) KW_RETURN_IF_FAILED(ApplyAttribute(e, name));
  // Stops at the first attribute that fails; those set before it stay set. The name is skipped
  // here because it was applied above.
  for (const pugi::xml_attribute& a : node.attributes()) {
    if (std::strcmp(a.name(), "name") == 0) continue;
    KW_RETURN_IF_FAILED(ApplyAttribute(e, a));
  }
  return S_OK;
}

// ---- building -----------------------------------------------------------------------------------

class Builder {
 public:
  // A new element for node under parent (null: a root), with its children.
  HRESULT Build(const pugi::xml_node& node, IVuElement* parent, int depth, ComPtr<IVuElement>* out) {
    // Levels 0 to 31 pass. CreateFromDocument starts the named element at 0, while
    // InitFromDocument's target takes level 0 and its children start at 1.
    if (depth >= kMaxDepth)
      return Refuse(VU_E_MARKUP_INVALID, "more than " + std::to_string(kMaxDepth) + " levels of elements");
    // Counts before testing, so the 4096th element passes and the next is refused. The count
    // covers the whole tree because the recursion shares one Builder.
    if (++elements_ > kMaxElements)
      return Refuse(VU_E_MARKUP_INVALID, "more than " + std::to_string(kMaxElements) + " elements");
    CLSID kind{};
    KW_RETURN_IF_FAILED(KindOf(node, &kind));
    ComPtr<IVuElement> e;
    KW_RETURN_IF_FAILED(Util::Vu::CreateObject(kind, IVuElement::iid, e.put_void()));
    // Guards against a creation that reports success but yields no object.
    if (!e) return E_FAIL;
    // The order matters: attributes are set before Create so that the element already has its
    // settings when it joins its parent, and children come last because they are created under
    // this element.
    HRESULT hr = ApplyAttributes(e.get(), node);
    if (SUCCEEDED(hr)) hr = e->Create(parent, 0);
    if (SUCCEEDED(hr)) hr = BuildChildren(node, e.get(), depth, nullptr);
    if (FAILED(hr)) {
      // Children already built are not tracked at this level (made is null), so closing this
      // element is the only cleanup step for its subtree.
      e->Close();
      return hr;
    }
    *out = std::move(e);
    return S_OK;
  }

  // Node's children under parent; each child made is added to made (when given).
  HRESULT BuildChildren(const pugi::xml_node& node, IVuElement* parent, int depth,
                        std::vector<ComPtr<IVuElement>>* made) {
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
      switch (c.type()) {
        case pugi::node_element: {
          ComPtr<IVuElement> child;
          KW_RETURN_IF_FAILED(Build(c, parent, depth + 1, &child));
          // Added only once the child is complete. A child that failed has closed itself in Build
          // and is not in the list.
          if (made) made->push_back(std::move(child));
          break;
        }
        case pugi::node_comment:
        case pugi::node_pi:
        case pugi::node_declaration:
          break;
        default:
          // Text between elements means a mistyped file.
          return Refuse(VU_E_MARKUP_INVALID, "text between elements");
      }
    }
    return S_OK;
  }

 private:
  // Belongs to one load; each document gets a fresh Builder and so starts at 0.
  int elements_ = 0;
};

// Writes out only on success, where Detach hands the reference to the caller. On failure the
// caller's null stays.
HRESULT CreateFromDocument(std::string_view xml, std::u16string_view element, IVuElement* parent, IVuElement** out) {
  Document doc;
  KW_RETURN_IF_FAILED(Parse(xml, &doc));
  const pugi::xml_node node = FindNamed(doc.root, element);
  if (!node) return VU_E_MARKUP_NO_ELEMENT;
  ComPtr<IVuElement> e;
  Builder builder;
  KW_RETURN_IF_FAILED(builder.Build(node, parent, 0, &e));
  *out = e.Detach();
  return S_OK;
}

HRESULT InitFromDocument(std::string_view xml, std::u16string_view element, IVuElement* target, IVuElement* parent) {
  Document doc;
  KW_RETURN_IF_FAILED(Parse(xml, &doc));
  const pugi::xml_node node = FindNamed(doc.root, element);
  if (!node) return VU_E_MARKUP_NO_ELEMENT;
  CLSID kind{};
  KW_RETURN_IF_FAILED(KindOf(node, &kind));
  ComPtr<IUnknown> asKind;
  // The markup must describe the same kind as the target. This is checked before anything is set,
  // so a mismatch leaves the target untouched.
  if (FAILED(target->QueryInterface(kind, asKind.put_void())) || !asKind) return E_NOINTERFACE;
  // Attributes and Create are applied to the caller's own element and are not undone if a child
  // fails later.
  KW_RETURN_IF_FAILED(ApplyAttributes(target, node));
  KW_RETURN_IF_FAILED(target->Create(parent, 0));
  std::vector<ComPtr<IVuElement>> made;
  Builder builder;
  const HRESULT hr = builder.BuildChildren(node, target, 0, &made);
  if (FAILED(hr)) {
    // The target is the caller's; only what this call added goes again.
    for (const auto& child : made) child->Close();
  }
  return hr;
}

// Splits "file|element" at the last "|".
HRESULT SplitPath(LPCWSTR path, std::u16string_view* file, std::u16string_view* element) {
  const std::u16string_view text = CKwStringW::ViewOf(path);
  // Taking the last bar lets the file part contain bars: "a|b|c" gives file "a|b" and element "c".
  // "|c", "a|" and text without a bar are refused. Both views point into path, so they are valid
  // only as long as it is.
  const size_t bar = text.rfind(u'|');
  if (bar == std::u16string_view::npos || bar == 0 || bar + 1 == text.size()) return E_INVALIDARG;
  *file = text.substr(0, bar);
  *element = text.substr(bar + 1);
  return S_OK;
}

HRESULT ReadMarkup(std::u16string_view file, std::string* bytes) {
  if (!kw::ReadFileBytes(file, bytes, kMaxFileBytes)) {
    // Reads again without the limit just to tell a file that is too large from one that cannot be
    // read. Both give the same HRESULT; only the reason differs.
    std::string probe;
    if (kw::ReadFileBytes(file, &probe))
      return Refuse(VU_E_MARKUP_FILE_NOT_FOUND, "the file is larger than " + std::to_string(kMaxFileBytes >> 20) + " MiB");
    return Refuse(VU_E_MARKUP_FILE_NOT_FOUND, "no such file");
  }
  return S_OK;
}

}  // namespace

// Returns a copy, which later calls and resets do not change.
std::vector<MarkupCall> MarkupCalls() { return Calls(); }

// Refers to the live string, so copy it before the next load, which clears it.
const std::string& LastMarkupRefusal() { return Why(); }

// Unlike the path-based calls, the text-based ones are not added to MarkupCalls.
HRESULT CreateFromMarkupText(std::string_view xml, std::u16string_view element, IVuElement* parent, IVuElement** out) {
  Why().clear();
  if (!out) return E_POINTER;
  *out = nullptr;
  if (element.empty()) return E_INVALIDARG;
  return CreateFromDocument(xml, element, parent, out);
}

HRESULT InitFromMarkupText(std::string_view xml, std::u16string_view element, IVuElement* target, IVuElement* parent) {
  Why().clear();
  if (!target || element.empty()) return E_INVALIDARG;
  return InitFromDocument(xml, element, target, parent);
}

}  // namespace kw::vu

namespace Util::Vu {

HRESULT RawCreateVuElementByDuml(LPCWSTR path, IVuElement** out, IVuElement* parent, BSTR argument, int flags) {
  kw::vu::Why().clear();
  using kw::vu::Record;
  // Every exit goes through Record, so refused calls show up in MarkupCalls too.
  if (!out) return Record(false, path, argument, flags, E_POINTER);
  *out = nullptr;
  std::u16string_view file, element;
  if (FAILED(kw::vu::SplitPath(path, &file, &element))) return Record(false, path, argument, flags, E_INVALIDARG);
  std::string bytes;
  HRESULT hr = kw::vu::ReadMarkup(file, &bytes);
  if (SUCCEEDED(hr)) hr = kw::vu::CreateFromDocument(bytes, element, parent, out);
  return Record(false, path, argument, flags, hr);
}

// Recorded with init true, which tells these calls from creations. The element stays the caller's,
// also on failure.
HRESULT RawInitVuElementByDuml(LPCWSTR path, IVuElement* element, IVuElement* parent, BSTR argument, int flags) {
  kw::vu::Why().clear();
  using kw::vu::Record;
  std::u16string_view file, name;
  if (!element || FAILED(kw::vu::SplitPath(path, &file, &name)))
    return Record(true, path, argument, flags, E_INVALIDARG);
  std::string bytes;
  HRESULT hr = kw::vu::ReadMarkup(file, &bytes);
  if (SUCCEEDED(hr)) hr = kw::vu::InitFromDocument(bytes, name, element, parent);
  return Record(true, path, argument, flags, hr);
}

}  // namespace Util::Vu
