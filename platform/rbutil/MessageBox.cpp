/*
 * Records message boxes in a list and in the journal, and answers them at once from queues filled
 * beforehand. MessageBoxW and MessageBoxExW draw on separate queues with different defaults. A
 * caller that asks for a box object gets a COpenMessageBox, which counts as open until it is
 * closed or destroyed. Resets clear the list, both queues and the open count.
 */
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

// Read by MessageBoxExW and filled by QueueMessageBoxAnswer.
std::vector<int>& Answers() {
  static std::vector<int>* answers = new std::vector<int>();
  return *answers;
}

// The scripted answers of MessageBoxW (the question boxes have their own queue above).
std::vector<int>& BoxAnswers() {
  static std::vector<int>* answers = new std::vector<int>();
  return *answers;
}

const bool registered = (kw::RegisterResetHook([] {
                           Boxes().clear();
                           Answers().clear();
                           BoxAnswers().clear();
                         }),
                         true);

size_t& OpenBoxes() {
  static size_t open = 0;
  return open;
}

const bool openRegistered = (kw::RegisterResetHook([] { OpenBoxes() = 0; }), true);

// The constructor counts the box as open, and closed_ makes sure that CloseFrame and the
// destructor together take it off the count just once.
class COpenMessageBox : public kw::HostObject<IRbMessageBoxEx> {
 public:
  explicit COpenMessageBox(std::string line) : line_(std::move(line)) { ++OpenBoxes(); }
  ~COpenMessageBox() override {
    // A box may outlive a reset that set the count to 0; without this test the unsigned count
    // would wrap around.
    if (!closed_ && OpenBoxes()) --OpenBoxes();
  }
  HRESULT CloseFrame(DWORD*) override {
    // A second close reports S_FALSE and adds no journal line.
    if (closed_) return S_FALSE;
    closed_ = true;
    if (OpenBoxes()) --OpenBoxes();
    kw::JournalAppend("msgbox.close", line_);
    return S_OK;
  }

 private:
  std::string line_;
  bool closed_ = false;
};

// Null gives "null" and an object that is no element gives "object". A frame named Main gives
// Frame "Main", while other elements start with the word Element.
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
  // The name belongs to this function, so it is freed after the text has been copied out.
  SysFreeString(name);
  return text;
}

}  // namespace

namespace Util::Misc {

namespace {

void Record(IUnknown* owner, LPCWSTR text, LPCWSTR caption, UINT flags) {
  kw::MessageBoxRecord box;
  // Null text and caption are stored as empty strings, since a string can't be built from a null
  // pointer.
  box.text = text ? text : u"";
  box.caption = caption ? caption : u"";
  box.flags = flags;
  box.owner = DescribeOwner(owner);
  // Must come before the push below, which moves the strings out of box.
  kw::JournalAppend("msgbox", Util::Convert::WSToUtf8(box.caption) + ": " + Util::Convert::WSToUtf8(box.text));
  Boxes().push_back(std::move(box));
}

}  // namespace

int MessageBoxW(IUnknown* owner, LPCWSTR text, LPCWSTR caption, UINT flags) {
  Record(owner, text, caption, flags);
  // With no scripted answer left the result is 1.
  if (BoxAnswers().empty()) return 1;
  const int answer = BoxAnswers().front();
  // Taken from the front, so answers are used in the order in which they were given.
  BoxAnswers().erase(BoxAnswers().begin());
  return answer;
}

int MessageBoxW(IUnknown* owner, IRbMessageBoxEx** box, LPCWSTR text, LPCWSTR caption, UINT flags) {
  if (box) *box = nullptr;
  // Goes through the other overload to record the box, so it also uses up a scripted answer, whose
  // value is dropped.
  MessageBoxW(owner, text, caption, flags);
  if (!box) return 1;
  auto open = kw::MakeObject<COpenMessageBox>(Util::Convert::WSToUtf8(caption ? caption : u"") + ": " +
                                              Util::Convert::WSToUtf8(text ? text : u""));
  if (!open) return 1;
  *box = open.Detach();
  // Tells the caller that a box object was handed out, as opposed to the 1 above. Detach passed
  // the reference on, so the caller has to release it.
  return -10;
}

int MessageBoxExW(IUnknown* owner, LPCWSTR text, LPCWSTR caption, UINT flags, void*, void*) {
  Record(owner, text, caption, flags);
  // The default 7 is returned without a journal line; only a queued answer is journaled.
  if (Answers().empty()) return 7;
  const int answer = Answers().front();
  Answers().erase(Answers().begin());
  kw::JournalAppend("msgbox.answer", std::to_string(answer));
  return answer;
}

}  // namespace Util::Misc

namespace kw {

// Replaces the answers still waiting for MessageBoxW, whereas QueueMessageBoxAnswer adds one to
// the end of the other queue.
void ScriptMessageBoxAnswers(std::vector<int> answers) { BoxAnswers() = std::move(answers); }

std::vector<MessageBoxRecord> MessageBoxes() { return Boxes(); }

void QueueMessageBoxAnswer(int answer) { Answers().push_back(answer); }

size_t OpenMessageBoxCount() { return OpenBoxes(); }

}  // namespace kw

namespace Util::Misc {


}  // namespace Util::Misc
