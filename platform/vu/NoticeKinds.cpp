// The bubble tip, the extended message box and the cell image (kw/vu/VuNoticeKinds.h).
#include "Kinds.h"
#include "kw/com/ComObject.h"
#include "kw/plinth/Journal.h"
#include "kw/plinth/Platform.h"
#include "kw/vu/VuHost.h"
#include "kw/vu/VuNoticeKinds.h"

namespace kw::vu {
namespace {

// Implements three notice elements whose setters store values as properties of the element core;
// Show of the tip and the message box turns those properties into one journal line. The box shown
// last is also kept in LastBox, so that ClickMsgBoxExLink can raise its event later. Cell images
// hold file and flag in fields as well, which ReadCellImage reads back. RegisterNoticeKinds makes
// all three available by id.
class CVuBubbleTip : public CVuElementImpl<IVuBubbleTip> {
 public:
  CVuBubbleTip() : CVuElementImpl("BubbleTip") {}
  HRESULT SetText(BSTR text) override {
    core_.SetText("text", text);
    return S_OK;
  }
  HRESULT SetTipSize(long width, long height) override {
    core_.SetProp("size", std::to_string(width) + "x" + std::to_string(height));
    return S_OK;
  }
  HRESULT SetAutoClose(DWORD ms) override {
    core_.SetNumber("close", ms);
    return S_OK;
  }
  HRESULT SetArrowAnchor(BSTR anchor) override {
    core_.SetText("arrow", anchor);
    return S_OK;
  }
  HRESULT SetPosition(long x, long y) override {
    core_.SetProp("at", std::to_string(x) + "," + std::to_string(y));
    return S_OK;
  }
  HRESULT SetIcon(BSTR path) override {
    core_.SetText("icon", path);
    return S_OK;
  }
  HRESULT SetContent(IVuElement* content) override {
    ElementCore* child = content ? CoreOf(content) : nullptr;
    return child ? core_.AttachChild(child) : E_INVALIDARG;
  }
  HRESULT Show(int command) override {
    core_.SetNumber("show", command);
    const ElementCore* parent = core_.ParentCore();
    std::string line = QuoteText(parent ? parent->Name() : std::u16string());
    for (const char* key : {"text", "size", "close", "arrow", "at"})
      line += std::string(" ") + key + "=" + core_.Prop(key).value_or("-");
    JournalAppend("vu.bubble", line);
    return S_OK;
  }
};

// The box shown last, held until the next box is shown or the platform is reset.
ComPtr<IMsgBoxEx>& LastBox() {
  // Allocated once and not freed, so no box is released during static destruction; the reset hook
  // empties it instead.
  static auto* box = new ComPtr<IMsgBoxEx>();
  return *box;
}

class CMsgBoxEx : public CVuElementImpl<IMsgBoxEx> {
 public:
  CMsgBoxEx() : CVuElementImpl("MsgBoxEx") {}
  HRESULT SetTitle(BSTR title) override {
    core_.SetText("title", title);
    return S_OK;
  }
  HRESULT SetText(BSTR text) override {
    core_.SetText("text", text);
    return S_OK;
  }
  HRESULT SetIcon(DWORD icon) override {
    core_.SetNumber("icon", icon);
    return S_OK;
  }
  HRESULT SetButtons(DWORD buttons) override {
    core_.SetNumber("buttons", buttons);
    return S_OK;
  }
  HRESULT SetLinkText(BSTR text) override {
    core_.SetText("link", text);
    return S_OK;
  }
  HRESULT Show(IUnknown*, DWORD, DWORD) override {
    std::string line;
    // Keys are written in this fixed order, with "-" for one not set. A box with only a title
    // property of T gives "title=T text=- icon=- buttons=- link=-".
    for (const char* key : {"title", "text", "icon", "buttons", "link"})
      line += std::string(line.empty() ? "" : " ") + key + "=" + core_.Prop(key).value_or("-");
    JournalAppend("vu.msgboxex", line);
    // Takes a reference of its own, so the box outlives the caller's release, and lets go of the
    // box shown before.
    LastBox() = ComPtr<IMsgBoxEx>(this);
    return S_OK;
  }
};

class CVuCellImage : public CVuElementImpl<IVuCellImage> {
 public:
  CVuCellImage() : CVuElementImpl("CellImage") {}
  HRESULT SetFile(BSTR path) override {
    // Kept beside the core property so that GetFile and ReadCellImage return the plain text.
    file_ = kw::BstrView(path);
    core_.SetText("file", path);
    return S_OK;
  }
  HRESULT SetFlag(BOOL on) override {
    flag_ = on != FALSE;
    core_.SetBool("flag", on);
    return S_OK;
  }
  // The caller owns the returned string and frees it with SysFreeString.
  HRESULT GetFile(BSTR* out) override {
    if (!out) return E_POINTER;
    *out = SysAllocStringLen(file_.data(), static_cast<UINT>(file_.size()));
    return S_OK;
  }
  const std::u16string& File() const { return file_; }
  bool Flag() const { return flag_; }

 private:
  std::u16string file_;
  bool flag_ = false;
};

}  // namespace

bool ReadCellImage(IUnknown* image, std::u16string* file, bool* flag) {
  ComPtr<IVuCellImage> cell;
  if (!image || FAILED(image->QueryInterface(IVuCellImage::iid, cell.put_void())) || !cell) return false;
  // Another object may offer the same interface without File and Flag, so the concrete class is
  // checked. On false, file and flag are left unwritten.
  const auto* own = dynamic_cast<const CVuCellImage*>(cell.get());
  if (!own) return false;
  *file = own->File();
  *flag = own->Flag();
  return true;
}

ComPtr<IUnknown> MakeCellImage(const std::u16string& file, bool flag) {
  auto image = kw::MakeObject<CVuCellImage>();
  if (!image) return nullptr;
  BSTR path = SysAllocStringLen(file.data(), static_cast<UINT>(file.size()));
  // Null for a text that is not empty means the allocation failed.
  if (!path && !file.empty()) return nullptr;
  image->SetFile(path);
  SysFreeString(path);
  // For false the flag property stays unset, not set to false.
  if (flag) image->SetFlag(TRUE);
  return ComPtr<IUnknown>(static_cast<IVuCellImage*>(image.get()));
}

bool ClickMsgBoxExLink() {
  // The local reference keeps the box alive during the event, even if a handler shows another box
  // and replaces LastBox.
  ComPtr<IMsgBoxEx> box = LastBox();
  if (!box) return false;
  RaiseEvent(box.get(), 0x65);
  return true;
}

void RegisterNoticeKinds() {
  // The static runs its initializer once, so repeated calls do not add further reset hooks.
  static const bool hooked = [] {
    RegisterResetHook([] { LastBox().reset(); });
    return true;
  }();
  (void)hooked;
  RegisterElementKind(IVuBubbleTip::iid, "BubbleTip", FactoryOf<CVuBubbleTip, IVuBubbleTip>());
  RegisterElementKind(IMsgBoxEx::iid, "MsgBoxEx", FactoryOf<CMsgBoxEx, IMsgBoxEx>());
  RegisterElementKind(IVuCellImage::iid, "CellImage", FactoryOf<CVuCellImage, IVuCellImage>());
}

}  // namespace kw::vu
