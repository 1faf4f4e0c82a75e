// The kinds dialog windows are made of (edit, rich text line, link item, head picture button), the
// window calls of frames, window handles and the Windows ShowWindow call on them.
#include <map>
#include <vector>

#include "Kinds.h"
#include "kw/plinth/Journal.h"
#include "kw/plinth/Platform.h"
#include "kw/plinth/TextConvert.h"
#include "kw/vu/VuHost.h"
#include "kw/vu/VuFrameHost.h"
#include "kw/vu/VuHwnd.h"
#include "kw/vu/VuLookupKinds.h"

namespace kw::vu {
namespace {

// Handles count up from 0x10000 and are never reused while the process lives, so a stale handle
// names nothing instead of a newer window.
struct Handles {
  std::map<const ElementCore*, uintptr_t> byCore;
  std::map<uintptr_t, ElementCore*> byHandle;
  std::vector<ElementCore*> frames;  // in the order they were made
  uintptr_t next = 0x10000;
};

Handles& TheHandles() {
  static Handles* handles = new Handles();
  return *handles;
}

std::u16string Text(BSTR text) { return std::u16string(kw::BstrView(text)); }

class CVuEditCtrl : public CVuElementImpl<IVuEditCtrl> {
 public:
  CVuEditCtrl() : CVuElementImpl("EditCtrl") {}
  HRESULT SetFocus() override {
    kw::JournalAppend("vu.focus", QuoteText(core_.Name()));
    return S_OK;
  }
  HRESULT GetText(BSTR* text) override {
    if (!text) return E_POINTER;
    *text = kw::AllocBstr(text_);
    return S_OK;
  }
  HRESULT SetText(BSTR text) override {
    text_ = Text(text);
    core_.SetText("text", text);
    return S_OK;
  }

 private:
  std::u16string text_;
};

class CVuLinkItem : public CVuElementImpl<IVuLinkItem> {
 public:
  CVuLinkItem() : CVuElementImpl("LinkItem") {}
  HRESULT SetText(BSTR text) override {
    core_.SetText("text", text);
    return S_OK;
  }
};

class CVuRichText : public CVuElementImpl<IVuRichText> {
 public:
  CVuRichText() : CVuElementImpl("RichText") {}
  HRESULT SetText(BSTR text) override {
    core_.SetText("text", text);
    return S_OK;
  }
  HRESULT SetLinkItem(IVuLinkItem* item) override {
    ElementCore* link = item ? CoreOf(item) : nullptr;
    const auto text = link ? link->Prop("text") : std::nullopt;
    if (text) core_.SetProp("link", *text);
    else core_.RemoveProp("link");
    return S_OK;
  }
};

class CVuHeadButton : public CVuElementImpl<IVuHeadButton> {
 public:
  CVuHeadButton() : CVuElementImpl("HeadButton") {}
  HRESULT SetImageFile(BSTR path) override {
    core_.SetText("image", path);
    return S_OK;
  }
  HRESULT SetHeadSize(int size) override {
    core_.SetNumber("headSize", size);
    return S_OK;
  }
};

class CVuCellImage : public CVuElementImpl<IVuCellImage> {
 public:
  CVuCellImage() : CVuElementImpl("CellImage") {}
  HRESULT SetFile(BSTR path) override {
    core_.SetText("file", path);
    return S_OK;
  }
};

class CVuListCtrl : public CVuElementImpl<IVuListCtrl> {
 public:
  CVuListCtrl() : CVuElementImpl("ListCtrl") {
    core_.describe = [this] { return Describe(); };
    core_.onClose = [this] {
      comparer_.reset();
      rows_.clear();
    };
  }
  HRESULT SetSortComparer(IKwIUnknownSort* comparer) override {
    comparer_ = comparer;
    return S_OK;
  }
  HRESULT InsertColumn(int index, int width, BSTR, BSTR header) override {
    Column c{Text(header), width};
    if (index < 0 || static_cast<size_t>(index) >= columns_.size()) columns_.push_back(c);
    else columns_.insert(columns_.begin() + index, c);
    return S_OK;
  }
  HRESULT SetRowCount(long count) override {
    if (count < 0) return E_INVALIDARG;
    rows_.resize(static_cast<size_t>(count));
    return S_OK;
  }
  HRESULT GetRowCount(long* count) override {
    if (!count) return E_POINTER;
    *count = static_cast<long>(rows_.size());
    return S_OK;
  }
  HRESULT SetCellText(long row, long column, BSTR text) override {
    Row* r = RowAt(row);
    if (!r || column < 0) return E_INVALIDARG;
    r->texts[column] = Text(text);
    return S_OK;
  }
  HRESULT SetCellImage(long row, long column, IUnknown* image) override {
    Row* r = RowAt(row);
    if (!r || column < 0) return E_INVALIDARG;
    ElementCore* c = image ? CoreOf(image) : nullptr;
    r->images[column] = c && c->Prop("file") ? *c->Prop("file") : std::string();
    return S_OK;
  }
  HRESULT SetRowData(long row, long slot, IKwData* data) override {
    Row* r = RowAt(row);
    if (!r) return E_INVALIDARG;
    r->data[slot] = data;
    return S_OK;
  }
  HRESULT GetRowData(long row, long slot, IKwData** data) override {
    if (!data) return E_POINTER;
    *data = nullptr;
    Row* r = RowAt(row);
    if (!r) return E_INVALIDARG;
    const auto it = r->data.find(slot);
    return it == r->data.end() || !it->second ? S_FALSE : it->second.CopyTo(data);
  }
  HRESULT Sort(IKwIUnknownSort* comparer, long column, long code) override {
    if (!comparer) return E_POINTER;
    ComPtr<IKwIUnknownSort> hold(comparer);
    // Stable: a row moves before another only when the comparer places that one after it.
    for (size_t i = 1; i < rows_.size(); ++i) {
      for (size_t j = i; j > 0; --j) {
        BOOL after = FALSE;
        IKwData* first = rows_[j - 1].data[0].get();
        IKwData* second = rows_[j].data[0].get();
        if (first) {
          first->SetInt(u"nColumn", static_cast<int>(column));
          first->SetBool(u"bAccend", code == 2 ? TRUE : FALSE);
        }
        if (FAILED(comparer->Compare(first, second, &after)) || !after) break;
        std::swap(rows_[j - 1], rows_[j]);
      }
    }
    return S_OK;
  }

 private:
  struct Column {
    std::u16string header;
    int width = 0;
  };
  struct Row {
    std::map<long, std::u16string> texts;
    std::map<long, std::string> images;
    std::map<long, ComPtr<IKwData>> data;
  };
  Row* RowAt(long row) { return row < 0 || static_cast<size_t>(row) >= rows_.size() ? nullptr : &rows_[row]; }
  std::string Describe() const {
    std::string out = "columns=[";
    for (size_t i = 0; i < columns_.size(); ++i)
      out += (i ? ", " : "") + QuoteText(columns_[i].header) + " " + std::to_string(columns_[i].width);
    out += "] rows=[";
    for (size_t i = 0; i < rows_.size(); ++i) {
      out += i ? ", " : "";
      out += "(";
      bool firstCell = true;
      for (const auto& [column, text] : rows_[i].texts) {
        out += (firstCell ? "" : " | ") + QuoteText(text);
        firstCell = false;
      }
      const auto image = rows_[i].images.find(0);
      if (image != rows_[i].images.end() && !image->second.empty()) out += " image " + image->second;
      out += ")";
    }
    return out + "]";
  }

  ComPtr<IKwIUnknownSort> comparer_;
  std::vector<Column> columns_;
  std::vector<Row> rows_;
};

template <class T, class Itf>
void Register(REFCLSID id, const char* name) {
  RegisterElementKind(id, name, [](REFIID riid, void** out) -> HRESULT {
    if (!out) return E_POINTER;
    *out = nullptr;
    auto obj = kw::MakeObject<T>();
    if (!obj) return E_OUTOFMEMORY;
    return static_cast<Itf*>(obj.get())->QueryInterface(riid, out);
  });
}

}  // namespace

void RegisterDialogKinds() {
  Register<CVuEditCtrl, IVuEditCtrl>(IVuEditCtrl::iid, "EditCtrl");
  Register<CVuLinkItem, IVuLinkItem>(IVuLinkItem::iid, "LinkItem");
  Register<CVuRichText, IVuRichText>(IVuRichText::iid, "RichText");
  Register<CVuHeadButton, IVuHeadButton>(IVuHeadButton::iid, "HeadButton");
  Register<CVuListCtrl, IVuListCtrl>(IVuListCtrl::iid, "ListCtrl");
  Register<CVuCellImage, IVuCellImage>(IVuCellImage::iid, "CellImage");
}

int RequestClose(IUnknown* window) {
  ElementCore* core = window ? CoreOf(window) : nullptr;
  if (!core || core->IsClosed()) return -1;
  ComPtr<IVuElement> hold(core->Public());
  ComPtr<IKwData> param;
  if (!Util::Data::CreateKwData(param.put())) return -1;
  param->SetBool(u"bExitProgram", FALSE);
  core->RaiseEvent(0x100, param.get());
  BOOL cancel = FALSE;
  param->GetBool(u"bCancelClose", &cancel);
  if (cancel) return 0;
  CloseFrameWindow(*core, nullptr);
  return 1;
}

HRESULT FrameCall(ElementCore& core, const char* call, const std::string& detail) {
  if (core.IsClosed()) return E_FAIL;
  kw::JournalAppend("vu.frame", std::string(call) + " " + QuoteText(core.Name()) + (detail.empty() ? "" : " " + detail));
  return S_OK;
}

HRESULT CloseFrameWindow(ElementCore& core, DWORD* code) {
  if (core.IsClosed()) return S_FALSE;
  kw::JournalAppend("vu.frame", "close " + QuoteText(core.Name()) + (code ? " code " + std::to_string(*code) : ""));
  // The element is held while its listeners run: one of them may drop the last other reference.
  ComPtr<IVuElement> self(core.Public());
  core.RaiseEvent(0x1002, nullptr);
  return core.Close();
}

void TrackFrame(ElementCore* core) { TheHandles().frames.push_back(core); }

ComPtr<IVuElement> FindOpenFrame(std::u16string_view name) {
  const auto& frames = TheHandles().frames;
  for (auto it = frames.rbegin(); it != frames.rend(); ++it)
    if (!(*it)->IsClosed() && (*it)->Name() == name) return ComPtr<IVuElement>((*it)->Public());
  return nullptr;
}

void ForgetHwnd(const ElementCore* core) {
  Handles& h = TheHandles();
  std::erase(h.frames, core);
  const auto it = h.byCore.find(core);
  if (it == h.byCore.end()) return;
  h.byHandle.erase(it->second);
  h.byCore.erase(it);
}

ElementCore* CoreOfHwnd(HWND hwnd) {
  Handles& h = TheHandles();
  const auto it = h.byHandle.find(reinterpret_cast<uintptr_t>(hwnd));
  return it == h.byHandle.end() ? nullptr : it->second;
}

HRESULT ElementCore::IsHidden(BOOL* hidden) {
  if (!hidden) return E_POINTER;
  *hidden = Prop("hidden") == "1";
  return S_OK;
}

HRESULT ElementCore::IsEnabled(BOOL* enabled) {
  if (!enabled) return E_POINTER;
  *enabled = Prop("enabled") != "0";
  return S_OK;
}

HRESULT ElementCore::GetHwnd(HWND* out) {
  if (!out) return E_POINTER;
  Handles& h = TheHandles();
  auto it = h.byCore.find(this);
  if (it == h.byCore.end()) {
    it = h.byCore.emplace(this, h.next++).first;
    h.byHandle[it->second] = this;
  }
  *out = reinterpret_cast<HWND>(it->second);
  return S_OK;
}

}  // namespace kw::vu

BOOL ShowWindow(HWND hwnd, int command) {
  kw::vu::ElementCore* core = kw::vu::CoreOfHwnd(hwnd);
  if (!core || core->IsClosed()) return FALSE;
  kw::JournalAppend("user.showwindow", kw::vu::QuoteText(core->Name()) + " " + std::to_string(command));
  return TRUE;
}
