/*
 * Implements message packs, which are ordered lists of text, face and image elements, along with
 * their text dumps. A caller creates a pack, inserts elements and fills them through the
 * interfaces it gets back. TransformMsg replaces a pack by a copy in which web addresses are
 * separate linked elements. SaveMsg and GroupMsgPrinter keep dumps of packs and journal them.
 * Dumping and transforming need the concrete MsgPack class, so a pack of another implementation is
 * reported as foreign or refused.
 */
#include "kw/basalt/MsgPack.h"

#include <functional>
#include <string_view>

#include "kw/com/ComObject.h"
#include "kw/plinth/Journal.h"
#include "kw/plinth/KwDataText.h"
#include "kw/plinth/KwString.h"
#include "kw/plinth/Platform.h"
#include "kw/plinth/TextConvert.h"

namespace {

using kw::ComPtr;

std::vector<kw::SavedMsg>& Saved() {
  // Allocated once and not destroyed at exit, so code that runs late in shutdown can still use the
  // list.
  static auto* saved = new std::vector<kw::SavedMsg>();
  return *saved;
}

const bool registered = (kw::RegisterResetHook([] { Saved().clear(); }), true);

// Goes through the value dump, so texts are quoted by the same rules as other dumped string
// values.
std::string Quoted(std::u16string_view text) { return kw::DumpKwValue(kw::KwValue(text)); }

struct Link {
  GUID guid = GUID_NULL;
  std::u16string nameSpace;
  ComPtr<IKwData> data;
  // Tells a link that was set from none at all; the GUID cannot, because PutLink also accepts
  // GUID_NULL.
  bool set = false;
};

HRESULT PutLink(Link& link, REFGUID guid, LPCWSTR nameSpace, IKwData* data) {
  link.guid = guid;
  link.nameSpace = nameSpace ? nameSpace : u"";
  // The link shares the caller's record instead of copying it, so later changes to the record show
  // up in the dump.
  link.data = ComPtr<IKwData>(data);
  link.set = true;
  return S_OK;
}

// Each output is optional. Without a link, the name space and data come back null and guid is left
// alone. Transformed passes null for both just to learn whether a link is set.
HRESULT ReadLink(const Link& link, GUID* guid, BSTR* nameSpace, IKwData** data) {
  if (nameSpace) *nameSpace = nullptr;
  if (data) *data = nullptr;
  if (!link.set) return E_FAIL;
  if (guid) *guid = link.guid;
  if (nameSpace) *nameSpace = kw::AllocBstr(link.nameSpace);
  // The temporary pointer takes a reference of its own and Detach gives it to the caller, so the
  // link keeps the one it holds.
  if (data) *data = ComPtr<IKwData>(link.data).Detach();
  return S_OK;
}

// The text is empty or starts with a space, so callers can append it without a separator.
std::string DumpLink(const Link& link) {
  if (!link.set) return {};
  return " link " + kw::GuidToString(link.guid) + " " + Util::Convert::WSToUtf8(link.nameSpace) + " " +
         (link.data ? kw::DumpKwData(link.data.get()) : std::string("null"));
}

std::string DumpProperties(IKwData* properties) {
  if (!properties) return {};
  long count = 0;
  properties->GetCount(&count);
  BOOL indent = FALSE;
  // A lone indent flag is shortened to one word. The count must be 1, because with a second
  // property the short form would hide it; then the whole record is dumped.
  if (count == 1 && SUCCEEDED(properties->GetBool(u"bTextNeedIndent", &indent)) && indent == TRUE) return " indent";
  return " " + kw::DumpKwData(properties);
}

// The element state every kind shares, and its dump.
template <class I, DWORD Kind>
class ElementBase : public kw::HostObject<I> {
 public:
  HRESULT GetKind(DWORD* kind) override {
    if (!kind) return E_POINTER;
    *kind = Kind;
    return S_OK;
  }
  HRESULT SetProperties(IKwData* properties) override {
    // The element shares the caller's record, and null removes the properties.
    m_properties = ComPtr<IKwData>(properties);
    return S_OK;
  }
  HRESULT GetProperties(IKwData** properties) override {
    if (!properties) return E_POINTER;
    *properties = ComPtr<IKwData>(m_properties).Detach();
    // Having no properties is reported as E_FAIL with a null output.
    return *properties ? S_OK : E_FAIL;
  }
  // This is not part of the element interfaces; packs reach it through the function stored in
  // Held.
  virtual std::string Dump() const = 0;

 protected:
  ComPtr<IKwData> m_properties;
};

class TextElement : public ElementBase<IKwMsgTextElement, KWMSG_ELEMENT_TEXT> {
 public:
  HRESULT SetText(LPCWSTR text) override {
    m_text = text ? text : u"";
    return S_OK;
  }
  HRESULT GetText(BSTR* text) override {
    if (!text) return E_POINTER;
    *text = kw::AllocBstr(m_text);
    return S_OK;
  }
  HRESULT SetLink(REFGUID guid, LPCWSTR nameSpace, IKwData* data) override { return PutLink(m_link, guid, nameSpace, data); }
  HRESULT GetLink(GUID* guid, BSTR* nameSpace, IKwData** data) override { return ReadLink(m_link, guid, nameSpace, data); }
  std::string Dump() const override {
    return "text(" + Quoted(m_text) + DumpProperties(m_properties.get()) + DumpLink(m_link) + ")";
  }

 private:
  std::u16string m_text;
  Link m_link;
};

class FaceElement : public ElementBase<IKwMsgFaceElement, KWMSG_ELEMENT_FACE> {
 public:
  HRESULT SetFaceIndex(BYTE index) override {
    m_index = index;
    return S_OK;
  }
  HRESULT GetFaceIndex(BYTE* index) override {
    if (!index) return E_POINTER;
    *index = m_index;
    return S_OK;
  }
  std::string Dump() const override {
    return "face(" + std::to_string(m_index) + DumpProperties(m_properties.get()) + ")";
  }

 private:
  BYTE m_index = 0;
};

class ImageElement : public ElementBase<IKwMsgImageElement, KWMSG_ELEMENT_IMAGE> {
 public:
  HRESULT SetImagePath(LPCWSTR path) override {
    m_path = path ? path : u"";
    return S_OK;
  }
  HRESULT GetImagePath(BSTR* path) override {
    if (!path) return E_POINTER;
    *path = kw::AllocBstr(m_path);
    return S_OK;
  }
  HRESULT SetLinkType(REFGUID guid) override {
    m_linkType = guid;
    return S_OK;
  }
  HRESULT GetLinkType(GUID* guid) override {
    if (!guid) return E_POINTER;
    *guid = m_linkType;
    return S_OK;
  }
  HRESULT SetLink(REFGUID guid, LPCWSTR nameSpace, IKwData* data) override { return PutLink(m_link, guid, nameSpace, data); }
  HRESULT GetLink(GUID* guid, BSTR* nameSpace, IKwData** data) override { return ReadLink(m_link, guid, nameSpace, data); }
  HRESULT SetPicGuid(REFGUID guid) override {
    m_picGuid = guid;
    return S_OK;
  }
  HRESULT GetPicGuid(GUID* guid) override {
    if (!guid) return E_POINTER;
    *guid = m_picGuid;
    return S_OK;
  }
  HRESULT SetShowImage(LPCWSTR path) override {
    m_showImage = path ? path : u"";
    return S_OK;
  }
  HRESULT GetShowImage(BSTR* path) override {
    if (!path) return E_POINTER;
    *path = kw::AllocBstr(m_showImage);
    return S_OK;
  }
  HRESULT SetTip(LPCWSTR tip) override {
    m_tip = tip ? tip : u"";
    return S_OK;
  }
  HRESULT GetTip(BSTR* tip) override {
    if (!tip) return E_POINTER;
    *tip = kw::AllocBstr(m_tip);
    return S_OK;
  }
  std::string Dump() const override {
    std::string out = "image(" + Quoted(m_path) + DumpProperties(m_properties.get());
    // Optional parts are written only when they differ from their defaults, so a plain image shows
    // just its path and properties.
    if (m_picGuid != GUID_NULL) out += " pic " + kw::GuidToString(m_picGuid);
    if (!m_showImage.empty()) out += " shows " + Quoted(m_showImage);
    if (!m_tip.empty()) out += " tip " + Quoted(m_tip);
    if (m_linkType != GUID_NULL) out += " clickable " + kw::GuidToString(m_linkType);
    return out + DumpLink(m_link) + ")";
  }

 private:
  std::u16string m_path;
  GUID m_picGuid = GUID_NULL;
  std::u16string m_showImage;
  std::u16string m_tip;
  // Separate from m_link: a type can be set without a link, and the dump shows the two apart.
  GUID m_linkType = GUID_NULL;
  Link m_link;
};

// One held element with its dump, whatever its kind.
struct Held {
  // This reference keeps the element alive, and the dump function, which holds only a raw pointer,
  // depends on it. The two must be copied and moved together.
  ComPtr<IUnknown> element;
  std::function<std::string()> dump;
};

// Creates an element and remembers how to dump it. The concrete type is known only here, since the
// stored IUnknown offers no Dump.
template <class T>
Held MakeHeld() {
  ComPtr<T> object = kw::MakeObject<T>();
  Held held;
  T* raw = object.get();
  // Takes a second reference, which keeps the element alive when the local pointer goes out of
  // scope.
  object->QueryInterface(IUnknown::iid, held.element.put_void());
  held.dump = [raw] { return raw->Dump(); };  // the element lives as long as the entry holds it
  return held;
}

class MsgPack : public kw::HostObject<IKwMsgPack> {
 public:
  HRESULT AppendElement(DWORD kind, REFIID riid, void** element) override {
    return InsertElement(static_cast<long>(m_elements.size()), kind, riid, element);
  }
  HRESULT InsertElement(long index, DWORD kind, REFIID riid, void** element) override {
    if (!element) return E_POINTER;
    *element = nullptr;
    // An index equal to the count is allowed and means the end, which AppendElement uses. A pack
    // with 2 elements accepts 0 to 2.
    if (index < 0 || static_cast<size_t>(index) > m_elements.size()) return E_INVALIDARG;
    Held held;
    switch (kind) {
      case KWMSG_ELEMENT_TEXT: held = MakeHeld<TextElement>(); break;
      case KWMSG_ELEMENT_FACE: held = MakeHeld<FaceElement>(); break;
      case KWMSG_ELEMENT_IMAGE: held = MakeHeld<ImageElement>(); break;
      default: return E_INVALIDARG;
    }
    // The interface is asked for before the insertion, so an unsupported riid leaves the pack
    // unchanged and the new element is freed. On success the caller fills the element through this
    // pointer while the pack already holds it.
    const HRESULT hr = held.element->QueryInterface(riid, element);
    if (FAILED(hr)) return hr;
    m_elements.insert(m_elements.begin() + index, std::move(held));
    return S_OK;
  }
  HRESULT GetElementCount(long* count) override {
    if (!count) return E_POINTER;
    *count = static_cast<long>(m_elements.size());
    return S_OK;
  }
  HRESULT GetElement(long index, REFIID riid, void** element) override {
    if (!element) return E_POINTER;
    *element = nullptr;
    // Stricter than insertion: a pack with 2 elements accepts only 0 and 1.
    if (index < 0 || static_cast<size_t>(index) >= m_elements.size()) return E_INVALIDARG;
    return m_elements[index].element->QueryInterface(riid, element);
  }
  HRESULT SetProperties(IKwData* properties) override {
    m_properties = ComPtr<IKwData>(properties);
    return S_OK;
  }
  HRESULT GetProperties(IKwData** properties) override {
    if (!properties) return E_POINTER;
    *properties = ComPtr<IKwData>(m_properties).Detach();
    return *properties ? S_OK : E_FAIL;
  }
  // A copy in which the unlinked text elements are split at the web addresses in them.
  ComPtr<MsgPack> Transformed() const;

  std::string Dump() const {
    // A pack without properties shows "{}", so its dump begins with a record either way.
    std::string out = m_properties ? kw::DumpKwData(m_properties.get()) : std::string("{}");
    for (const Held& held : m_elements) out += " " + held.dump();
    return out;
  }

 private:
  // The order here is the order of the message, for indexes as well as dumps.
  std::vector<Held> m_elements;
  ComPtr<IKwData> m_properties;
};

// 0x3000 is the ideographic space used in East Asian text.
bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == 0x3000; }

char16_t Lower(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c; }

bool IsLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// A word the transform marks as a web address.
bool IsAddress(std::u16string_view word) {
  if (word.size() > 4 && Lower(word[0]) == u'w' && Lower(word[1]) == u'w' && Lower(word[2]) == u'w' && word[3] == u'.')
    return true;
  if (word.empty() || !IsLetter(word[0])) return false;
  size_t i = 1;
  // Walks over the characters that a URI scheme may contain and stops at the first other one,
  // which has to be the colon.
  while (i < word.size() && (IsLetter(word[i]) || (word[i] >= u'0' && word[i] <= u'9') || word[i] == u'+' ||
                             word[i] == u'-' || word[i] == u'.'))
    ++i;
  // The scheme needs two characters or more, which keeps a drive path such as "c:\dir" out, and
  // something must follow the colon. So "http:" fails, while "ab:c" passes.
  return i >= 2 && i + 1 < word.size() && word[i] == u':';
}

struct Run {
  std::u16string text;
  bool link = false;
};

std::vector<Run> SplitRuns(std::u16string_view text) {
  std::vector<Run> runs;
  size_t i = 0;
  std::u16string plain;
  while (i < text.size()) {
    if (IsBlank(text[i])) {
      plain += text[i++];
      continue;
    }
    size_t end = i;
    while (end < text.size() && !IsBlank(text[end])) ++end;
    const std::u16string_view word = text.substr(i, end - i);
    if (IsAddress(word)) {
      // The plain text collected so far goes out first to keep the order. The clear is needed
      // because a moved-from string has no specified content.
      if (!plain.empty()) runs.push_back({std::move(plain), false});
      plain.clear();
      runs.push_back({std::u16string(word), true});
    } else {
      plain += word;
    }
    i = end;
  }
  if (!plain.empty()) runs.push_back({std::move(plain), false});
  return runs;
}

ComPtr<MsgPack> MsgPack::Transformed() const {
  ComPtr<MsgPack> result = kw::MakeObject<MsgPack>();
  if (!result) return {};
  // Both packs point to the same properties record.
  result->m_properties = m_properties;
  for (const Held& held : m_elements) {
    ComPtr<IKwMsgTextElement> text;
    GUID linkGuid = GUID_NULL;
    // Elements that are not text, and text that already has a link, are kept whole. GetLink
    // succeeds only when a link is set, so its result serves as the test.
    if (FAILED(held.element->QueryInterface(IKwMsgTextElement::iid, text.put_void())) || !text ||
        SUCCEEDED(text->GetLink(&linkGuid, nullptr, nullptr))) {
      result->m_elements.push_back(held);  // the same element, shared by both packs
      continue;
    }
    CKwBSTR value;
    text->GetText(value.put());
    for (Run& run : SplitRuns(value.View())) {
      Held made = MakeHeld<TextElement>();
      ComPtr<IKwMsgTextElement> element;
      made.element->QueryInterface(IKwMsgTextElement::iid, element.put_void());
      element->SetText(run.text.c_str());
      // The link marks the run as done: a second transform finds it and keeps the element as it
      // is.
      if (run.link) element->SetLink(Util::Msg::kLinkTypeUrl, u"", nullptr);
      result->m_elements.push_back(std::move(made));
    }
  }
  return result;
}

}  // namespace

namespace Util::Msg {

// Replaces the caller's pack in place. Each step that can fail comes before the old pack is
// released, so on FALSE the caller still holds its original pack and reference.
BOOL TransformMsg(IKwMsgPack** pack, DWORD) {
  if (!pack || !*pack) return FALSE;
  auto* source = dynamic_cast<MsgPack*>(*pack);
  if (!source) return FALSE;
  ComPtr<MsgPack> result = source->Transformed();
  if (!result) return FALSE;
  IKwMsgPack* out = nullptr;
  // This reference is for the caller and outlives result, which drops its own on return.
  result->QueryInterface(IKwMsgPack::iid, reinterpret_cast<void**>(&out));
  if (!out) return FALSE;
  (*pack)->Release();
  *pack = out;
  return TRUE;
}

BOOL CreateMsgPack(IKwMsgPack** pack) {
  if (!pack) return FALSE;
  *pack = nullptr;
  ComPtr<MsgPack> object = kw::MakeObject<MsgPack>();
  if (!object) return FALSE;
  // The caller receives its own reference; the local one ends with the function.
  object->QueryInterface(IKwMsgPack::iid, reinterpret_cast<void**>(pack));
  return *pack ? TRUE : FALSE;
}

HRESULT SaveMsg(LPCWSTR kind, DWORD sessionUin, DWORD senderUin, DWORD groupUin, IKwMsgPack* pack, IKwData* options) {
  if (!kind || !pack) return E_INVALIDARG;
  // The pack is turned into text at once, so later edits to it do not change what was saved.
  // Missing options are recorded as "null".
  kw::SavedMsg saved{kind, sessionUin, senderUin, groupUin, kw::DumpMsgPack(pack),
                     options ? kw::DumpKwData(options) : std::string("null")};
  kw::JournalAppend("msg.save", Util::Convert::WSToUtf8(saved.kind) + " " + std::to_string(sessionUin) + " " +
                                    std::to_string(senderUin) + " " + std::to_string(groupUin) + " " + saved.options +
                                    " " + saved.pack);
  // Must come after the journal entry, which still reads the fields that the move takes away.
  Saved().push_back(std::move(saved));
  return S_OK;
}

}  // namespace Util::Msg

namespace kw {

std::string DumpMsgPack(IKwMsgPack* pack) {
  if (!pack) return "<null pack>";
  // Only packs of this library can be dumped; their implementation is found by identity.
  const auto* impl = dynamic_cast<const MsgPack*>(pack);
  if (!impl) return "<foreign pack>";
  return impl->Dump();
}

// Returns a copy, so a reset does not affect a list already fetched.
std::vector<SavedMsg> SavedMsgs() { return Saved(); }

class GroupMsgPrinter : public HostObject<IKwGroupEvent> {
 public:
  explicit GroupMsgPrinter(std::string name) : m_name(std::move(name)) {}
  // Other group events are accepted without leaving a trace; only incoming messages are recorded.
  HRESULT OnGroupEvent(DWORD, DWORD, IKwData*) override { return S_OK; }
  HRESULT OnGroupSysMsgNotifyEvent(DWORD, DWORD, IKwData*) override { return S_OK; }
  HRESULT OnGroupMsgSent(DWORD) override { return S_OK; }
  HRESULT OnGroupMsg(DWORD groupUin, IKwArray* msgArray) override {
    long count = 0;
    // A null array leaves the count at 0, so the loop below does not touch it.
    if (msgArray) msgArray->GetCount(&count);
    for (long i = 0; i < count; ++i) {
      ComPtr<IKwData> entry;
      // An entry that cannot be read is skipped, and the rest are still printed.
      if (FAILED(msgArray->GetData(i, entry.put())) || !entry) continue;
      ComPtr<IKwMsgPack> pack;
      // The result is not checked: without a pack the pointer stays null and the dump reads "<null
      // pack>".
      entry->GetInterface(u"iMsgPack", IKwMsgPack::iid, pack.put_void());
      ComPtr<IKwData> shown;
      Util::Data::CreateKwData(shown.put());
      entry->CopyTo(shown.get());
      // The pack is dumped separately, so its key is taken out of the record dump. Removing it
      // from a copy leaves the sender's entry whole.
      shown->RemoveKey(u"iMsgPack");
      const std::string dump = DumpMsgPack(pack.get());
      JournalAppend("chat.groupmsg", m_name + " " + std::to_string(groupUin) + " " + DumpKwData(shown.get()) + " " + dump);
      // Only the pack's dump is kept for PrintedPacks; the name, group and record go to the
      // journal alone.
      m_printed.push_back(dump);
    }
    return S_OK;
  }
  const std::vector<std::string>& Printed() const { return m_printed; }

 private:
  std::string m_name;
  std::vector<std::string> m_printed;
};

ComPtr<IKwGroupEvent> MakeGroupMsgPrinter(std::string name) {
  ComPtr<GroupMsgPrinter> printer = MakeObject<GroupMsgPrinter>(std::move(name));
  // The returned pointer takes its own reference before the local one is dropped.
  return ComPtr<IKwGroupEvent>(printer.get());
}

std::vector<std::string> PrintedPacks(IKwGroupEvent* printer) {
  // A null printer or one of another class fails the cast and gives an empty list.
  const auto* impl = dynamic_cast<const GroupMsgPrinter*>(printer);
  return impl ? impl->Printed() : std::vector<std::string>();
}

}  // namespace kw
