#include "kw/basalt/GroupPic.h"

#include "kw/com/ComObject.h"
#include "kw/plinth/KwDataText.h"
#include "kw/plinth/TextConvert.h"

namespace {

class CMsgPicElement : public kw::HostObject<IMsgPicElement> {
 public:
  CMsgPicElement(GUID id, std::u16string path) : id_(id), path_(std::move(path)), image_(path_) {}
  HRESULT GetGuid(GUID* id) override {
    if (!id) return E_POINTER;
    *id = id_;
    return S_OK;
  }
  HRESULT GetFilePath(BSTR* path) override { return CKwBSTR(std::u16string_view(path_)).CopyTo(path); }
  HRESULT SetShowImage(BSTR path) override {
    image_ = kw::BstrView(path);
    return S_OK;
  }
  HRESULT SetTip(BSTR tip) override {
    tip_ = kw::BstrView(tip);
    return S_OK;
  }
  HRESULT SetLink(REFGUID kind, BSTR ownerNamespace, IKwData* linkData) override {
    linkKind_ = kind;
    linkNamespace_ = kw::BstrView(ownerNamespace);
    link_ = linkData;
    return S_OK;
  }
  HRESULT GetShowImage(BSTR* path) override { return CKwBSTR(std::u16string_view(image_)).CopyTo(path); }
  HRESULT GetLink(GUID* kind, IKwData** linkData) override {
    if (!kind || !linkData) return E_POINTER;
    *kind = linkKind_;
    *linkData = link_.get();
    if (!link_) return S_FALSE;
    link_->AddRef();
    return S_OK;
  }
  std::string Describe() const {
    std::string s = "pic " + kw::GuidToString(id_) + " image=\"" + Util::Convert::WSToUtf8(image_) + "\"";
    if (!tip_.empty()) s += " tip=\"" + Util::Convert::WSToUtf8(tip_) + "\"";
    if (link_) s += " link=" + kw::GuidToString(linkKind_) + " " + kw::DumpKwData(link_.get());
    return s;
  }

 private:
  GUID id_;
  std::u16string path_;
  std::u16string image_;
  std::u16string tip_;
  GUID linkKind_ = GUID_NULL;
  std::u16string linkNamespace_;
  kw::ComPtr<IKwData> link_;
};

class CMsgPack : public kw::HostObject<IKwMsgPack> {
 public:
  struct Entry {
    BYTE type;
    kw::ComPtr<CMsgPicElement> pic;
  };
  explicit CMsgPack(std::vector<Entry> entries) : entries_(std::move(entries)) {}
  HRESULT GetElementCount(long* count) override {
    if (!count) return E_POINTER;
    *count = static_cast<long>(entries_.size());
    return S_OK;
  }
  HRESULT GetElementType(long index, BYTE* type) override {
    if (!type) return E_POINTER;
    if (index < 0 || index >= static_cast<long>(entries_.size())) return E_INVALIDARG;
    *type = entries_[static_cast<size_t>(index)].type;
    return S_OK;
  }
  HRESULT GetElement(long index, REFIID riid, void** element) override {
    if (!element) return E_POINTER;
    *element = nullptr;
    if (index < 0 || index >= static_cast<long>(entries_.size())) return E_INVALIDARG;
    const auto& e = entries_[static_cast<size_t>(index)];
    if (!e.pic) return E_NOINTERFACE;
    return static_cast<IMsgPicElement*>(e.pic.get())->QueryInterface(riid, element);
  }
  std::string Describe() const {
    std::string s;
    for (size_t i = 0; i < entries_.size(); ++i) {
      if (i) s += "; ";
      s += entries_[i].pic ? entries_[i].pic->Describe() : "text";
    }
    return s;
  }

 private:
  std::vector<Entry> entries_;
};

}  // namespace

namespace Util::Group {

BOOL TranslateGroupPicData(IKwData* item, tagGroupPicInfo* info) {
  if (!item || !info) return FALSE;
  GUID id = GUID_NULL;
  if (FAILED(item->GetGuid(u"guidPic", &id))) return FALSE;
  *info = tagGroupPicInfo{};
  info->guidPic = id;
  item->GetDWord(u"dwFileId", &info->dwFileId);
  item->GetDWord(u"dwFileSize", &info->dwFileSize);
  item->GetDWord(u"dwServerIp", &info->dwServerIp);
  info->strFileName = Util::Data::GetKwDataStr(item, u"strFileName");
  return TRUE;
}

}  // namespace Util::Group

namespace kw {

ComPtr<IKwMsgPack> MakeMsgPack(const std::vector<MsgPackElement>& elements) {
  std::vector<CMsgPack::Entry> entries;
  for (const auto& e : elements)
    entries.push_back({e.type, e.type == 3 ? kw::MakeObject<CMsgPicElement>(e.picId, e.filePath) : nullptr});
  auto pack = kw::MakeObject<CMsgPack>(std::move(entries));
  return ComPtr<IKwMsgPack>(static_cast<IKwMsgPack*>(pack.get()));
}

std::string DescribeMsgPack(IKwMsgPack* pack) {
  auto* p = dynamic_cast<CMsgPack*>(pack);
  return p ? p->Describe() : std::string("object");
}

}  // namespace kw
