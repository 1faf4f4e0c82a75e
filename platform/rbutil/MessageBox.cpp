#include <cstdio>
#include <deque>
#include <vector>

#include "kw/com/ComObject.h"

#include "kw/com/ComPtr.h"
#include "kw/plinth/Journal.h"
#include "kw/plinth/Platform.h"
#include "kw/plinth/TextConvert.h"
#include "kw/rbutil/Misc.h"
#include "kw/vu/VuElement.h"
#include "kw/vu/VuKinds.h"

namespace {

std::vector<kw::MessageBoxRecord>& Boxes() {
  static std::vector<kw::MessageBoxRecord>* boxes = new std::vector<kw::MessageBoxRecord>();
  return *boxes;
}

std::deque<int>& Answers() {
  static std::deque<int>* answers = new std::deque<int>();
  return *answers;
}

size_t& OpenBoxes() {
  static size_t open = 0;
  return open;
}

const bool registered = (kw::RegisterResetHook([] {
                           Boxes().clear();
                           Answers().clear();
                           OpenBoxes() = 0;
                         }),
                         true);

bool NextAnswer(int* answer) {
  if (Answers().empty()) return false;
  *answer = Answers().front();
  Answers().pop_front();
  return true;
}

std::string BoxLine(const kw::MessageBoxRecord& box) {
  char style[16];
  std::snprintf(style, sizeof style, "0x%02X", box.flags);
  return Util::Convert::WSToUtf8(box.caption) + ": " + Util::Convert::WSToUtf8(box.text) + " (style " + style + ")";
}

class COpenMessageBox : public kw::HostObject<IRbMessageBoxEx> {
 public:
  explicit COpenMessageBox(std::string line) : line_(std::move(line)) { ++OpenBoxes(); }
  ~COpenMessageBox() override {
    if (!closed_) --OpenBoxes();
  }
  HRESULT CloseFrame(DWORD*) override {
    if (closed_) return S_FALSE;
    closed_ = true;
    --OpenBoxes();
    kw::JournalAppend("msgbox.close", line_);
    return S_OK;
  }

 private:
  std::string line_;
  bool closed_ = false;
};

kw::MessageBoxRecord MakeRecord(IUnknown* owner, LPCWSTR text, LPCWSTR caption, UINT flags);

std::string DescribeOwner(IUnknown* owner) {
  if (!owner) return "null";
  kw::ComPtr<IVuElementBase> element;
  if (FAILED(owner->QueryInterface(IVuElementBase::iid, element.put_void())) || !element) return "object";
  kw::ComPtr<IUnknown> frame;
  const bool isFrame = SUCCEEDED(owner->QueryInterface(IVuFrame::iid, frame.put_void())) && frame;
  BSTR name = nullptr;
  element->GetName(&name);
  const std::string text = std::string(isFrame ? "Frame" : "Element") + " \"" +
                           Util::Convert::WSToUtf8(kw::BstrView(name)) + "\"";
  SysFreeString(name);
  return text;
}

}  // namespace

namespace {

kw::MessageBoxRecord MakeRecord(IUnknown* owner, LPCWSTR text, LPCWSTR caption, UINT flags) {
  kw::MessageBoxRecord box;
  box.text = text ? text : u"";
  box.caption = caption ? caption : u"";
  box.flags = flags;
  box.owner = DescribeOwner(owner);
  return box;
}

}  // namespace

namespace Util::Misc {

int MessageBoxW(IUnknown* owner, IRbMessageBoxEx** box, LPCWSTR text, LPCWSTR caption, UINT flags) {
  if (box) *box = nullptr;
  kw::MessageBoxRecord record = MakeRecord(owner, text, caption, flags);
  const std::string line = BoxLine(record);
  kw::JournalAppend("msgbox", line);
  int answer = -10;
  if (!NextAnswer(&answer) && box) {
    auto open = kw::MakeObject<COpenMessageBox>(Util::Convert::WSToUtf8(record.caption) + ": " +
                                                Util::Convert::WSToUtf8(record.text));
    if (open) *box = open.Detach();
  }
  if (answer == -10 && !(box && *box)) answer = 1;
  record.answer = answer;
  Boxes().push_back(std::move(record));
  return answer;
}

int MessageBoxExW(IUnknown* owner, LPCWSTR text, LPCWSTR caption, UINT flags, void*, void*) {
  kw::MessageBoxRecord record = MakeRecord(owner, text, caption, flags);
  kw::JournalAppend("msgbox", BoxLine(record));
  int answer = 1;
  NextAnswer(&answer);
  record.answer = answer;
  Boxes().push_back(std::move(record));
  return answer;
}

int MessageBoxW(IUnknown* owner, LPCWSTR text, LPCWSTR caption, UINT flags) {
  kw::MessageBoxRecord box = MakeRecord(owner, text, caption, flags);
  kw::JournalAppend("msgbox", Util::Convert::WSToUtf8(box.caption) + ": " + Util::Convert::WSToUtf8(box.text));
  Boxes().push_back(std::move(box));
  return 1;
}

}  // namespace Util::Misc

namespace kw {

std::vector<MessageBoxRecord> MessageBoxes() { return Boxes(); }

void ScriptMessageBoxAnswers(std::vector<int> answers) { Answers().assign(answers.begin(), answers.end()); }

size_t OpenMessageBoxCount() { return OpenBoxes(); }

}  // namespace kw
