#include "kw/basalt/MsgPack.h"

#include <string>
#include <string_view>
#include <vector>

#include "kw/com/Bstr.h"
#include "kw/com/ComObject.h"
#include "kw/com/ComPtr.h"

namespace {

using kw::ComPtr;

class CMsgTextElement : public kw::HostObject<IKwMsgTextElement> {
 public:
  HRESULT SetText(LPCWSTR text) override {
    text_ = text ? text : u"";
    return S_OK;
  }
  HRESULT GetText(BSTR* text) override {
    if (!text) return E_POINTER;
    *text = kw::AllocBstr(text_);
    return *text || text_.empty() ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT SetLink(REFGUID linkType, LPCWSTR ownerNamespace, IKwData* linkData) override {
    linkType_ = linkType;
    namespace_ = ownerNamespace ? ownerNamespace : u"";
    linkData_ = linkData;
    return S_OK;
  }
  HRESULT GetLinkType(GUID* linkType) override {
    if (!linkType) return E_POINTER;
    *linkType = linkType_;
    return S_OK;
  }
  HRESULT GetLink(GUID* linkType, BSTR* ownerNamespace, IKwData** linkData) override {
    if (linkType) *linkType = linkType_;
    if (ownerNamespace) *ownerNamespace = kw::AllocBstr(namespace_);
    if (linkData) return linkData_.CopyTo(linkData);
    return S_OK;
  }
  HRESULT SetProperties(IKwData* properties) override {
    properties_ = properties;
    return S_OK;
  }
  HRESULT GetProperties(IKwData** properties) override { return properties_.CopyTo(properties); }

  const std::u16string& Text() const { return text_; }
  const GUID& LinkType() const { return linkType_; }

 private:
  std::u16string text_;
  GUID linkType_ = GUID_NULL;
  std::u16string namespace_;
  ComPtr<IKwData> linkData_;
  ComPtr<IKwData> properties_;
};

struct Item {
  BYTE kind = 0;
  ComPtr<CMsgTextElement> text;
};

class CMsgPack : public kw::HostObject<IKwMsgPack> {
 public:
  HRESULT AppendElement(BYTE kind, REFIID riid, void** element) override {
    return InsertElement(static_cast<long>(items_.size()), kind, riid, element);
  }
  HRESULT InsertElement(long index, BYTE kind, REFIID riid, void** element) override {
    if (!element) return E_POINTER;
    *element = nullptr;
    if (index < 0 || index > static_cast<long>(items_.size())) return E_INVALIDARG;
    if (kind != KW_MSG_ELEMENT_TEXT) return E_NOTIMPL;
    auto text = kw::MakeObject<CMsgTextElement>();
    if (!text) return E_OUTOFMEMORY;
    const HRESULT hr = static_cast<IKwMsgTextElement*>(text.get())->QueryInterface(riid, element);
    if (FAILED(hr)) return hr;
    items_.insert(items_.begin() + index, Item{kind, text});
    return S_OK;
  }
  HRESULT GetElementCount(long* count) override {
    if (!count) return E_POINTER;
    *count = static_cast<long>(items_.size());
    return S_OK;
  }
  HRESULT GetElement(long index, BYTE* kind, REFIID riid, void** element) override {
    if (element) *element = nullptr;
    if (index < 0 || index >= static_cast<long>(items_.size())) return E_INVALIDARG;
    if (kind) *kind = items_[static_cast<size_t>(index)].kind;
    if (!element) return S_OK;
    return static_cast<IKwMsgTextElement*>(items_[static_cast<size_t>(index)].text.get())->QueryInterface(riid, element);
  }
  HRESULT SetProperties(IKwData* properties) override {
    properties_ = properties;
    return S_OK;
  }
  HRESULT GetProperties(IKwData** properties) override { return properties_.CopyTo(properties); }

  std::vector<Item>& Items() { return items_; }
  IKwData* Properties() const { return properties_.get(); }

 private:
  std::vector<Item> items_;
  ComPtr<IKwData> properties_;
};

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == 0x3000; }

char16_t Lower(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c; }

bool IsLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// A word the transform marks as a web address.
bool IsAddress(std::u16string_view word) {
  if (word.size() > 4 && Lower(word[0]) == u'w' && Lower(word[1]) == u'w' && Lower(word[2]) == u'w' && word[3] == u'.')
    return true;
  if (word.empty() || !IsLetter(word[0])) return false;
  size_t i = 1;
  while (i < word.size() && (IsLetter(word[i]) || (word[i] >= u'0' && word[i] <= u'9') || word[i] == u'+' ||
                             word[i] == u'-' || word[i] == u'.'))
    ++i;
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

}  // namespace

namespace Util::Msg {

BOOL CreateMsgPack(IKwMsgPack** pack) {
  if (!pack) return FALSE;
  *pack = nullptr;
  auto made = kw::MakeObject<CMsgPack>();
  if (!made) return FALSE;
  *pack = made.Detach();
  return TRUE;
}

BOOL TransformMsg(IKwMsgPack** pack, DWORD) {
  if (!pack || !*pack) return FALSE;
  auto* source = dynamic_cast<CMsgPack*>(*pack);
  if (!source) return FALSE;
  auto result = kw::MakeObject<CMsgPack>();
  if (!result) return FALSE;
  result->SetProperties(source->Properties());
  for (const Item& item : source->Items()) {
    if (item.text->LinkType() != GUID_NULL) {
      result->Items().push_back(item);
      continue;
    }
    for (Run& run : SplitRuns(item.text->Text())) {
      auto element = kw::MakeObject<CMsgTextElement>();
      if (!element) return FALSE;
      element->SetText(run.text.c_str());
      if (run.link) element->SetLink(kLinkTypeUrl, u"", nullptr);
      result->Items().push_back(Item{KW_MSG_ELEMENT_TEXT, element});
    }
  }
  (*pack)->Release();
  *pack = result.Detach();
  return TRUE;
}

}  // namespace Util::Msg
