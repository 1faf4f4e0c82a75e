// The UI framework stand-in: element trees, closing, listeners, the kinds' state and what the web
// elements journal.
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "kw/com/ComObject.h"
#include "kw/core/HostCore.h"
#include "kw/plinth/Journal.h"
#include "kw/plinth/KwDataBuild.h"
#include "kw/plinth/KwDataText.h"
#include "kw/plinth/KwString.h"
#include "kw/plinth/KwTimer.h"
#include "kw/plinth/Platform.h"
#include "kw/plinth/Secrets.h"
#include "kw/plinth/TextConvert.h"
#include "kw/vu/UtilVu.h"
#include "kw/vu/VuLookupKinds.h"
#include "kw/vu/VuHost.h"
#include "kw/vu/WebBrowserEvents.h"

namespace {

using kw::ComPtr;

// Records, in one shared list, which element each listener heard about.
class CDestroyRecorder : public kw::HostObject<IVuElementDestroyListener> {
 public:
  // The log belongs to the test and is only pointed to here, so it must outlive the listener.
  // Tests declare it before the elements, whose release can still write to it.
  explicit CDestroyRecorder(std::vector<std::string>* log) : log_(log) {}
  HRESULT OnVuElementDestroy(IUnknown* element) override {
    // Starts as null because SysFreeString accepts null, so the free below holds even if GetName
    // writes nothing.
    BSTR name = nullptr;
    ComPtr<IVuElement> e;
    element->QueryInterface(e.put());
    e->GetName(&name);
    // Narrows each UTF-16 unit to one char by plain conversion, which keeps the text only for
    // ASCII names such as the ones these tests use.
    log_->push_back(std::string(kw::BstrView(name).begin(), kw::BstrView(name).end()));
    SysFreeString(name);
    return S_OK;
  }

 private:
  std::vector<std::string>* log_;
};

// Keeps what each event carried so a test can check it after the raise. The parameter is turned
// into text inside the call, so later changes to the record cannot alter what was heard.
class CEventRecorder : public kw::HostObject<IVuEventListener> {
 public:
  HRESULT OnVuEvent(DWORD eventId, IUnknown* element, IKwData* param) override {
    heard.push_back({eventId, element, param ? kw::DumpKwData(param) : "null"});
    return S_OK;
  }
  struct Heard {
    DWORD id;
    // A bare pointer without a reference: it serves for comparing identity and does not keep the
    // element alive, so it must not be called through later.
    IUnknown* element;
    std::string param;
  };
  std::vector<Heard> heard;
};

// Logs both phases of a message under a name, so one shared log shows how several listeners
// interleave. Only OnMessage can claim the message; PreMessage just logs and leaves its flag
// alone.
class CMessageRecorder : public kw::HostObject<IVuMessageListener> {
 public:
  CMessageRecorder(std::vector<std::string>* log, std::string name, bool handles)
      : log_(log), name_(std::move(name)), handles_(handles) {}
  HRESULT OnMessage(IUnknown*, VUMSG* msg, DWORD, DWORD, DWORD, BOOL* handled) override {
    log_->push_back(name_ + ".On" + std::to_string(msg->message));
    // Written only to claim the message. A listener that does not handle it leaves the flag as it
    // found it rather than setting it to FALSE.
    if (handles_) *handled = TRUE;
    return S_OK;
  }
  HRESULT PreMessage(IUnknown*, VUMSG* msg, DWORD, DWORD, DWORD, BOOL*) override {
    log_->push_back(name_ + ".Pre" + std::to_string(msg->message));
    return S_OK;
  }

 private:
  std::vector<std::string>* log_;
  std::string name_;
  bool handles_;
};

// Comparator for a sortable element: it answers whether first belongs after second. The comparison
// is strict, so two equal names answer FALSE in both directions, and it goes by UTF-16 code unit,
// which puts capitals before small letters.
class CAfterByName : public kw::HostObject<IKwIUnknownSort> {
 public:
  // Places a later name after an earlier one: alphabetical order.
  HRESULT Compare(IUnknown* first, IUnknown* second, BOOL* after) override {
    ComPtr<IVuElement> a, b;
    first->QueryInterface(a.put());
    second->QueryInterface(b.put());
    BSTR na = nullptr, nb = nullptr;
    a->GetName(&na);
    b->GetName(&nb);
    *after = kw::BstrView(na) > kw::BstrView(nb);
    SysFreeString(na);
    SysFreeString(nb);
    return S_OK;
  }
};

// The caller owns the string and must pass it to SysFreeString. Tests use it where one string
// serves several calls, and CKwBSTR where a temporary is enough.
BSTR Text(const char16_t* s) { return SysAllocString(s); }

// A cell picture of a list: its file and, when flag is set, its flag.
ComPtr<IVuCellImage> CellPicture(std::u16string_view file, bool flag) {
  ComPtr<IVuCellImage> image;
  EXPECT_EQ(Util::Vu::CreateObject(IVuCellImage::iid, IVuCellImage::iid, image.put_void()), S_OK);
  image->SetFile(CKwBSTR(file));
  // The flag is left unwritten when false instead of being set to FALSE. DescribeCell then finds
  // no "flag" property and prints "-", so "flag=-" means never set.
  if (flag) image->SetFlag(TRUE);
  return image;
}

// "text | file flag=F" of a list's cell, "<none>" for a text or picture never written; an object that
// is no picture reads "other" when it is other (or no other is given), else "?".
std::string DescribeCell(IVuListCtrl* list, long row, long column, IUnknown* other = nullptr) {
  // An empty optional means the cell's text was never written. A text written as empty gives ""
  // instead, so the result then begins with the " | " separator.
  std::string out = Util::Convert::WSToUtf8(kw::vu::CellText(list, row, column).value_or(u"<none>"));
  ComPtr<IUnknown> image;
  const HRESULT hr = list->GetCellImage(row, column, image.put());
  // S_FALSE is the list's answer for a cell without a picture, and it has to be told apart here,
  // before the null query result below would be read as a foreign object.
  if (hr == S_FALSE) return out + " | <none>";
  ComPtr<IVuCellImage> cellImage = image.query<IVuCellImage>();
  // Reached when the cell holds an object that lacks IVuCellImage. With a given other the identity
  // must match to read "other"; without one, anything that is no picture does.
  if (!cellImage) return out + (!other || kw::SameObject(image.get(), other) ? " | other" : " | ?");
  CKwBSTR file;
  cellImage->GetFile(file.put());
  return out + " | " + Util::Convert::WSToUtf8(file.View()) +
         " flag=" + kw::vu::GetProperty(image.get(), "flag").value_or("-");
}

class VuElementTest : public ::testing::Test {
 protected:
  // The reset comes before the count, so the baseline holds nothing left over from an earlier
  // test. Counting first would include objects the reset then drops, and the comparison in
  // TearDown would be off.
  void SetUp() override {
    kw::ResetPlatform();
    hostObjects_ = kw::LiveHostObjectCount();
  }
  void TearDown() override {
    // Resets before counting, so objects held only by platform state are dropped first and what
    // remains above the baseline was kept by the test's own trees or listeners.
    kw::ResetPlatform();
    // Every element of the test was released: nothing keeps a tree alive.
    EXPECT_EQ(kw::LiveHostObjectCount(), hostObjects_);
  }
  // Live host objects when the test began. TearDown must find the same number again.
  long hostObjects_ = 0;
};

TEST_F(VuElementTest, ClosingAParentTellsTheChildrensDestroyListenersFirst) {
  std::vector<std::string> log;
  auto root = kw::vu::CreateElement(IVuPanel::iid, u"root");
  auto bar = kw::vu::CreateElement(IVuToolBar::iid, u"bar", root.get());
  auto ok = kw::vu::CreateElement(IVuButton::iid, u"ok", bar.get());
  auto cancel = kw::vu::CreateElement(IVuButton::iid, u"cancel", bar.get());
  auto label = kw::vu::CreateElement(IVuLabel::iid, u"label", root.get());
  for (auto* e : {root.get(), bar.get(), ok.get(), cancel.get(), label.get()}) {
    // The local pointer goes at the end of each turn, so from then on the element's registration
    // is what keeps the listener alive until the close.
    auto listener = kw::MakeObject<CDestroyRecorder>(&log);
    ASSERT_EQ(e->AddDestroyListener(listener.get()), S_OK);
  }
  EXPECT_EQ(root->Close(), S_OK);
  // Children come before their parent and siblings in the order they were added: "ok" and "cancel"
  // finish before "bar", then its sibling "label", and "root" last.
  EXPECT_EQ(log, (std::vector<std::string>{"ok", "cancel", "bar", "label", "root"}));
  // Closed elements have left the tree and hear no more events.
  ComPtr<IVuElement> parent;
  EXPECT_EQ(ok->GetParent(parent.put()), S_FALSE);
  EXPECT_EQ(kw::vu::DumpTree(root.get()), "Panel \"root\"\n");
  // Closing twice is allowed and answers S_FALSE. The log stays at five entries, so no listener is
  // told a second time.
  EXPECT_EQ(root->Close(), S_FALSE);
  EXPECT_EQ(log.size(), 5u);
}

// While a parent closes its children one by one, it shows only the children not yet closed: a
// listener asking the parent sees its own element first, then the ones after it.
class CSiblingRecorder : public kw::HostObject<IVuElementDestroyListener> {
 public:
  // The parent is held without a reference. It owns the child, which owns this listener, so a
  // reference back to the parent would close a ring of owners.
  CSiblingRecorder(IVuElement* parent, std::vector<std::string>* log) : parent_(parent), log_(log) {}
  HRESULT OnVuElementDestroy(IUnknown*) override {
    // With -1 a failed count would run the loop zero times and show up in the log as "-1:" instead
    // of passing for an empty parent.
    long count = -1;
    parent_->GetChildCount(&count);
    std::string line = std::to_string(count) + ":";
    for (long i = 0; i < count; ++i) {
      ComPtr<IVuElement> child;
      BSTR name = nullptr;
      if (parent_->GetChildAt(i, child.put()) == S_OK && child->GetName(&name) == S_OK)
        line += " " + std::string(kw::BstrView(name).begin(), kw::BstrView(name).end());
      // Freed on each turn, also when the child or its name could not be had, since name is then
      // still null.
      SysFreeString(name);
    }
    ComPtr<IVuElement> found;
    BSTR wanted = SysAllocString(u"c");
    // Searches by name as well as by index, so the log shows that both views of the parent agree
    // while it is closing. "c" is still found during its own notification.
    line += parent_->FindChild(wanted, found.put()) == S_OK ? " found c" : " no c";
    SysFreeString(wanted);
    log_->push_back(line);
    return S_OK;
  }

 private:
  IVuElement* parent_;
  std::vector<std::string>* log_;
};

TEST_F(VuElementTest, AClosingParentShowsTheChildrenStillOpen) {
  std::vector<std::string> log;
  auto root = kw::vu::CreateElement(IVuPanel::iid, u"root");
  std::vector<ComPtr<IVuElement>> children;
  for (const char16_t* name : {u"a", u"b", u"c"}) {
    children.push_back(kw::vu::CreateElement(IVuButton::iid, name, root.get()));
    auto listener = kw::MakeObject<CSiblingRecorder>(root.get(), &log);
    ASSERT_EQ(children.back()->AddDestroyListener(listener.get()), S_OK);
  }
  EXPECT_EQ(root->Close(), S_OK);
  // Each child is still listed while its own listeners run and is gone before the next one's. So
  // "a" sees three children, "b" sees two, and "c" sees only itself.
  EXPECT_EQ(log, (std::vector<std::string>{"3: a b c found c", "2: b c found c", "1: c found c"}));
  long count = -1;
  EXPECT_EQ(root->GetChildCount(&count), S_OK);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(kw::vu::DumpTree(root.get()), "Panel \"root\"\n");
}

// The list's rows and selection as the tree prints them, through every change of rows.
TEST_F(VuElementTest, AListPrintsItsSelectedRowsThroughInsertsAndDeletes) {
  auto element = kw::vu::CreateElement(IVuListCtrl::iid, u"list");
  ComPtr<IVuListCtrl> list;
  ASSERT_EQ(element->QueryInterface(list.put()), S_OK);
  auto state = [&] {
    // Reads the same properties the tree dump prints and joins them as "rows selected", with "-"
    // for one that is absent. "3 [2]" means three rows with row 2 selected.
    return kw::vu::GetProperty(element.get(), "rows").value_or("-") + " " +
           kw::vu::GetProperty(element.get(), "selected").value_or("-");
  };
  ASSERT_EQ(list->SetRowCount(3), S_OK);
  EXPECT_EQ(state(), "3 []");
  ASSERT_EQ(list->SelectRow(2), S_OK);
  // Selecting a selected row again must not add a second entry, so the state below is "[2]" and
  // not "[2, 2]".
  ASSERT_EQ(list->SelectRow(2), S_OK);
  EXPECT_EQ(state(), "3 [2]");
  // A row put in before the selected one pushes it down: the selection follows the row from index
  // 2 to 3, not the index.
  ASSERT_EQ(list->InsertRow(0), S_OK);
  EXPECT_EQ(state(), "4 [3]");
  ASSERT_EQ(list->SelectRow(0), S_OK);
  // Deletes the selected last row of four. Its selection goes with it, while row 0, lying before
  // it, keeps its index.
  ASSERT_EQ(list->DeleteRow(3), S_OK);
  EXPECT_EQ(state(), "3 [0]");
  ASSERT_EQ(list->DeleteRow(0), S_OK);
  EXPECT_EQ(state(), "2 []");
  ASSERT_EQ(list->SelectRow(1), S_OK);
  // Shrinking to one row cuts off row 1, and the selection of row 1 must vanish with it rather
  // than point past the end.
  ASSERT_EQ(list->SetRowCount(1), S_OK);
  EXPECT_EQ(state(), "1 []");
  ASSERT_EQ(list->SelectRow(0), S_OK);
  // An index equal to the row count is valid and appends. Row 0 lies before it, so its selection
  // does not move.
  ASSERT_EQ(list->InsertRow(1), S_OK);
  EXPECT_EQ(state(), "2 [0]");
  ASSERT_EQ(list->ClearSelection(), S_OK);
  // With nothing selected, an insert at the top has no selection to shift and must not bring the
  // cleared one back.
  ASSERT_EQ(list->InsertRow(0), S_OK);
  EXPECT_EQ(state(), "3 []");
  element->Close();
}

// Each cell keeps its own text and picture (file and flag); a cell never written has neither, the
// cells go with their row when rows move, and another kind of object is handed back as it was given.
TEST_F(VuElementTest, AListKeepsEachCellsTextAndPicture) {
  auto element = kw::vu::CreateElement(IVuListCtrl::iid, u"list");
  ComPtr<IVuListCtrl> list;
  ASSERT_EQ(element->QueryInterface(list.put()), S_OK);
  // No other object is passed to DescribeCell, so here any object that is not a picture would read
  // "other".
  const auto cell = [&](long row, long column) { return DescribeCell(list.get(), row, column); };
  ASSERT_EQ(list->SetRowCount(2), S_OK);
  ASSERT_EQ(list->SetCellText(0, 2, CKwBSTR(u"a long text of row zero")), S_OK);
  // The picture is a temporary that the test releases when the statement ends, so the cell must
  // have kept what it needs by itself.
  ASSERT_EQ(list->SetCellImage(0, 0, CellPicture(u"sysres:Head\\1.png", false).get()), S_OK);
  ASSERT_EQ(list->SetCellImage(0, 2, CellPicture(u"sysres:Role.png", true).get()), S_OK);
  ASSERT_EQ(list->SetCellText(0, 0, CKwBSTR(u"")), S_OK);
  ASSERT_EQ(list->SetCellText(1, 1, CKwBSTR(u"b")), S_OK);
  ASSERT_EQ(list->SetCellImage(1, 1, CellPicture(u"sysres:Role.png", true).get()), S_OK);
  ASSERT_EQ(list->SetCellImage(1, 3, CellPicture(u"sysres:Role.png", false).get()), S_OK);
  // Rewritten: a shorter text, then no picture.
  ASSERT_EQ(list->SetCellText(0, 2, CKwBSTR(u"zero")), S_OK);
  ASSERT_EQ(list->SetCellImage(1, 1, CellPicture(u"sysres:Head\\2.png", false).get()), S_OK);
  // A null picture clears the cell. The replacement one line above comes first, so neither the
  // first nor the second picture may show through, while the text "b" stays.
  ASSERT_EQ(list->SetCellImage(1, 1, nullptr), S_OK);
  const std::vector<std::string> rowZero = {" | sysres:Head\\1.png flag=-", "<none> | <none>",
                                            "zero | sysres:Role.png flag=1", "<none> | <none>"};
  const std::vector<std::string> rowOne = {"<none> | <none>", "b | <none>", "<none> | <none>",
                                           "<none> | sysres:Role.png flag=-"};
  // Describes columns 0 to 3, including cells never written, so a value that slipped into a
  // neighbouring column would be seen.
  const auto row = [&](long r) {
    std::vector<std::string> out;
    for (long c = 0; c < 4; ++c) out.push_back(cell(r, c));
    return out;
  };
  EXPECT_EQ(row(0), rowZero);
  EXPECT_EQ(row(1), rowOne);
  ASSERT_EQ(list->InsertRow(0), S_OK);
  EXPECT_EQ(row(1), rowZero);
  EXPECT_EQ(row(2), rowOne);
  // After the insert the rows are new, zero, one. Removing index 1 takes out the old row zero, and
  // the old row one moves up from 2 to 1.
  ASSERT_EQ(list->DeleteRow(1), S_OK);
  EXPECT_EQ(row(1), rowOne);
  ComPtr<IVuElement> other = kw::vu::CreateElement(IVuPanel::iid, u"other");
  ASSERT_EQ(list->SetCellImage(0, 1, other.get()), S_OK);
  ComPtr<IUnknown> back;
  ASSERT_EQ(list->GetCellImage(0, 1, back.put()), S_OK);
  // Compares object identity instead of pointers, because the object went in as an IVuElement
  // pointer and came back as an IUnknown one.
  EXPECT_TRUE(kw::SameObject(back.get(), other.get()));
  // Two rows remain after one insert and one delete, so row 2 is the first index past the end. A
  // negative column below is refused in the same way.
  EXPECT_EQ(list->SetCellImage(2, 0, nullptr), E_INVALIDARG);
  EXPECT_EQ(list->GetCellImage(0, -1, back.put()), E_INVALIDARG);
  // Emptied and filled again: the old pictures are gone.
  ASSERT_EQ(list->SetRowCount(0), S_OK);
  // The new row 0 has the same index as one that held the panel and texts, so anything left from
  // before the emptying would show in it.
  ASSERT_EQ(list->SetRowCount(1), S_OK);
  EXPECT_EQ(cell(0, 0), "<none> | <none>");
  element->Close();
}

// Many rows, each with texts of its own length rewritten longer, shorter and empty, and pictures
// many of which repeat a file with or without the flag: each cell keeps its own text and picture,
// also once rows are inserted before them and removed.
TEST_F(VuElementTest, EveryCellOfAManyRowListKeepsItsTextAndPicture) {
  auto element = kw::vu::CreateElement(IVuListCtrl::iid, u"list");
  ComPtr<IVuListCtrl> list;
  ASSERT_EQ(element->QueryInterface(list.put()), S_OK);
  ComPtr<IVuElement> other = kw::vu::CreateElement(IVuPanel::iid, u"other");
  const auto cell = [&](long row, long column) { return DescribeCell(list.get(), row, column, other.get()); };
  const long rows = 400;
  // Gives a text of 0 to 22 equal letters whose length depends on row and round. Row 1 in round 2
  // gives (7 + 6) % 23 = 13 times "b", and row 0 in round 0 gives an empty text. The letter shows
  // which row a misplaced text came from.
  const auto text = [](long r, int round) {
    return std::string(static_cast<size_t>((r * 7 + round * 3) % 23), static_cast<char>('a' + r % 26));
  };
  // File names repeat every 60 rows while the flag switches every 60. Rows 5 and 65 thus share
  // "head\5.png", the first without the flag and the second with it, and must not be taken for the
  // same picture.
  const auto file = [](long r) { return "head\\" + std::to_string(r % 60) + ".png"; };
  const auto u16 = [](const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); };
  std::vector<std::vector<std::string>> expected(rows);
  ASSERT_EQ(list->SetRowCount(rows), S_OK);
  for (long r = 0; r < rows; ++r) {
    // Column 2 is written before column 0, so cells are not filled in column order. The column
    // number doubles as the round, which gives the two cells texts of different length in most
    // rows.
    for (long c : {2L, 0L}) ASSERT_EQ(list->SetCellText(r, c, CKwBSTR(std::u16string_view(u16(text(r, int(c)))))), S_OK);
    ASSERT_EQ(list->SetCellImage(r, 1, CellPicture(u16(file(r)), r % 120 >= 60).get()), S_OK);
    if (r % 9 == 0) {
      // One panel is shared by every ninth row and sits in a column that also has a text, so one
      // cell carries both.
      ASSERT_EQ(list->SetCellImage(r, 2, other.get()), S_OK);
    }
  }
  for (long r = 0; r < rows; ++r) {
    // Longer, shorter or emptied, the texts after it staying in place.
    const std::string rewritten = r % 3 == 2 ? std::string() : text(r, 5 + int(r % 3));
    // Column 0 was first written in round 0. Row 0 grows from 0 to 15 letters, row 3 shrinks from
    // 21 to 13, and row 2 is emptied. Column 2 is not touched and must still read as in round 2.
    ASSERT_EQ(list->SetCellText(r, 0, CKwBSTR(std::u16string_view(u16(rewritten)))), S_OK);
    expected[size_t(r)] = {rewritten + " | <none>",
                           "<none> | " + file(r) + " flag=" + (r % 120 >= 60 ? "1" : "-"),
                           text(r, 2) + (r % 9 == 0 ? " | other" : " | <none>")};
  }
  const auto row = [&](long r) {
    std::vector<std::string> out;
    for (long c = 0; c < 3; ++c) out.push_back(cell(r, c));
    return out;
  };
  for (long r = 0; r < rows; ++r) EXPECT_EQ(row(r), expected[size_t(r)]) << r;
  ASSERT_EQ(list->InsertRow(0), S_OK);
  // The insert moved each old row down by one, so index 101 is the old row 100. Deleting it leaves
  // 400 rows again.
  ASSERT_EQ(list->DeleteRow(101), S_OK);
  EXPECT_EQ(row(0), (std::vector<std::string>{"<none> | <none>", "<none> | <none>", "<none> | <none>"}));
  // Up to index 100 the rows are still shifted by the insert and hold old row r - 1. From 101 on,
  // the delete cancelled the shift and they hold old row r. Old row 100 is the one missing.
  for (long r = 1; r <= rows - 1; ++r) EXPECT_EQ(row(r), expected[size_t(r <= 100 ? r - 1 : r)]) << r;
  element->Close();
}

TEST_F(VuElementTest, ClosingAChildLeavesTheRestOfTheTree) {
  std::vector<std::string> log;
  auto root = kw::vu::CreateElement(IVuPanel::iid, u"root");
  auto a = kw::vu::CreateElement(IVuPanel::iid, u"a", root.get());
  // The returned pointer is dropped at once, so the tree's own reference is what keeps the icon.
  // It must go away together with "a".
  kw::vu::CreateElement(IVuImage::iid, u"icon", a.get());
  kw::vu::CreateElement(IVuLabel::iid, u"b", root.get());
  auto listener = kw::MakeObject<CDestroyRecorder>(&log);
  // Told once per registration.
  a->AddDestroyListener(listener.get());
  // The same listener is registered a second time and is not merged with the first, which is why
  // the log below has "a" twice for one close.
  a->AddDestroyListener(listener.get());
  EXPECT_EQ(a->Close(), S_OK);
  EXPECT_EQ(log, (std::vector<std::string>{"a", "a"}));
  EXPECT_EQ(kw::vu::DumpTree(root.get()), "Panel \"root\"\n  Label \"b\"\n");
}

TEST_F(VuElementTest, AnElementDroppedUnclosedStillTellsItsListeners) {
  std::vector<std::string> log;
  {
    auto lone = kw::vu::CreateElement(IVuPanel::iid, u"lone");
    kw::vu::CreateElement(IVuButton::iid, u"child", lone.get());
    // Fetched from the tree because the creating pointer was not kept. Locals are released in
    // reverse order, so this reference goes before the one on "lone", which still owns the child
    // at that point.
    ComPtr<IVuElement> child = kw::vu::FindByPath(lone.get(), u"child");
    auto listener = kw::MakeObject<CDestroyRecorder>(&log);
    lone->AddDestroyListener(listener.get());
    child->AddDestroyListener(listener.get());
  }
  // Releasing the last reference follows the same order as Close: the child's listener is told
  // first, then the parent's.
  EXPECT_EQ(log, (std::vector<std::string>{"child", "lone"}));
}

// Says its number in a shared list; the first one heard takes every listener off the element.
class COrderedListener : public kw::HostObject<IVuEventListener> {
 public:
  COrderedListener(std::vector<int>* log, int number, IVuEventSource* clearOnFirst)
      : log_(log), number_(number), clear_(clearOnFirst) {}
  HRESULT OnVuEvent(DWORD, IUnknown*, IKwData*) override {
    log_->push_back(number_);
    if (clear_) {
      // Runs inside the event, so it also removes the listener being called. The test's vector
      // still holds references to them all, and VU_ALL_EVENTS also takes off the one registered
      // under a different id.
      for (const auto& l : *all) clear_->RemoveEventListener(l.get(), VU_ALL_EVENTS);
      // Makes the removal happen once; a later call to this listener would only log its number.
      clear_ = nullptr;
    }
    return S_OK;
  }
  // Set by the test after construction. Only the listener that was given a source reads it, so it
  // must be set there before the event is raised.
  std::vector<ComPtr<IVuEventListener>>* all = nullptr;

 private:
  std::vector<int>* log_;
  int number_;
  IVuEventSource* clear_;
};

TEST_F(VuElementTest, AnEventReachesEveryListenerItHadWhenRaisedInOrder) {
  // More listeners than an event usually has; the first takes them all off while the event runs.
  auto button = kw::vu::CreateElement(IVuButton::iid, u"btn");
  ComPtr<IVuEventSource> source;
  ASSERT_EQ(button->QueryInterface(source.put()), S_OK);
  std::vector<int> log;
  std::vector<ComPtr<IVuEventListener>> listeners;
  for (int i = 0; i < 7; ++i) {
    auto l = kw::MakeObject<COrderedListener>(&log, i, i == 0 ? source.get() : nullptr);
    l->all = &listeners;
    listeners.push_back(ComPtr<IVuEventListener>(l.get()));
    // Listener 3 is registered for another id. It is therefore skipped by the event, yet must be
    // cleared along with the rest.
    ASSERT_EQ(source->AddEventListener(i == 3 ? 102 : 0x1003, l.get()), S_OK);
  }
  // Counts six listeners told, though the first had already removed them all. The event goes by
  // the registrations it found when it was raised, and the removal shows only in the second raise,
  // which reaches none.
  EXPECT_EQ(kw::vu::RaiseEvent(button.get(), 0x1003), 6);
  EXPECT_EQ(log, (std::vector<int>{0, 1, 2, 4, 5, 6}));
  EXPECT_EQ(kw::vu::RaiseEvent(button.get(), 0x1003), 0);
}

// Says its number in a shared list; its first call runs the step it was given.
class CSteppingListener : public kw::HostObject<IVuEventListener> {
 public:
  CSteppingListener(std::vector<int>* log, int number) : log_(log), number_(number) {}
  HRESULT OnVuEvent(DWORD, IUnknown* element, IKwData*) override {
    log_->push_back(number_);
    // The step is moved out and onFirst emptied before it runs. A step that raises the event again
    // re-enters this method, finds nothing to run and only logs; otherwise it would recurse
    // without end.
    if (auto step = std::exchange(onFirst, nullptr)) step(element);
    return S_OK;
  }
  // Set by the test after construction and used up by the first call. The steps capture the test's
  // locals by reference, so the event must be raised while those are in scope.
  std::function<void(IUnknown*)> onFirst;

 private:
  std::vector<int>* log_;
  int number_;
};

TEST_F(VuElementTest, AnEventRaisedInsideAnotherReachesTheListenersOfItsOwnMoment) {
  auto button = kw::vu::CreateElement(IVuButton::iid, u"btn");
  ComPtr<IVuEventSource> source;
  ASSERT_EQ(button->QueryInterface(source.put()), S_OK);
  std::vector<int> log;
  std::vector<ComPtr<CSteppingListener>> l;
  for (int i = 0; i < 5; ++i) {
    l.push_back(kw::MakeObject<CSteppingListener>(&log, i));
    // Listener 4 is created but left unregistered, for a step further down to add in the middle of
    // the inner event.
    if (i < 4) {
      ASSERT_EQ(source->AddEventListener(0x1003, l.back().get()), S_OK);
    }
  }
  int inner = -1;
  std::string innerDump;
  // 0 takes 3 off and raises again: the inner event has 0, 1 and 2. There 1 takes 2 off, which
  // the inner event still reaches, and which is gone for everyone else at once; and adds 4, which
  // neither event reaches.
  l[0]->onFirst = [&](IUnknown* element) {
    EXPECT_EQ(source->RemoveEventListener(l[3].get(), 0x1003), S_OK);
    inner = kw::vu::RaiseEvent(element, 0x1003);
  };
  l[1]->onFirst = [&](IUnknown* element) {
    EXPECT_EQ(source->RemoveEventListener(l[2].get(), VU_ALL_EVENTS), S_OK);
    // The registration is already gone, so a second removal finds nothing, even though the inner
    // event is still going to call listener 2.
    EXPECT_EQ(source->RemoveEventListener(l[2].get(), VU_ALL_EVENTS), S_FALSE);
    // Taken in mid-event: with 3 and 2 removed and 4 not yet added, only 0 and 1 are registered,
    // which gives two entries of 4099, the decimal form of 0x1003.
    innerDump = kw::vu::DumpTree(element);
    EXPECT_EQ(source->AddEventListener(0x1003, l[4].get()), S_OK);
  };
  // The outer event still reaches all four it had.
  EXPECT_EQ(kw::vu::RaiseEvent(button.get(), 0x1003), 4);
  EXPECT_EQ(inner, 3);
  // The outer event calls 0, whose step runs the whole inner event 0, 1, 2 before returning. The
  // outer one then goes on with 1, 2, 3 from its own list, although 2 and 3 are no longer
  // registered.
  EXPECT_EQ(log, (std::vector<int>{0, 0, 1, 2, 1, 2, 3}));
  EXPECT_EQ(innerDump, "Button \"btn\" events=[4099, 4099]\n");

  // Once the events are over, the two taken off are let go, and the next event has 0, 1 and 4.
  EXPECT_EQ(l[2]->RefCount(), 1u);
  EXPECT_EQ(l[3]->RefCount(), 1u);
  log.clear();
  EXPECT_EQ(kw::vu::RaiseEvent(button.get(), 0x1003), 3);
  EXPECT_EQ(log, (std::vector<int>{0, 1, 4}));
  EXPECT_EQ(kw::vu::DumpTree(button.get()), "Button \"btn\" events=[4099, 4099, 4099]\n");
}

TEST_F(VuElementTest, AListenerTakenOffStaysOffForEveryLaterInnerEvent) {
  // 0 takes 2 off, then raises twice: the second inner event, raised after the first ended, has
  // no more of 2 than the first. The outer event, raised before, still reaches 2.
  auto button = kw::vu::CreateElement(IVuButton::iid, u"btn");
  ComPtr<IVuEventSource> source;
  ASSERT_EQ(button->QueryInterface(source.put()), S_OK);
  std::vector<int> log;
  std::vector<ComPtr<CSteppingListener>> l;
  for (int i = 0; i < 3; ++i) {
    l.push_back(kw::MakeObject<CSteppingListener>(&log, i));
    ASSERT_EQ(source->AddEventListener(0x1003, l.back().get()), S_OK);
  }
  std::vector<int> inner;
  l[0]->onFirst = [&](IUnknown* element) {
    EXPECT_EQ(source->RemoveEventListener(l[2].get(), 0x1003), S_OK);
    // Both inner raises come from one step, and onFirst is already empty by then, so listener 0
    // does not start further raises from inside them.
    inner.push_back(kw::vu::RaiseEvent(element, 0x1003));
    inner.push_back(kw::vu::RaiseEvent(element, 0x1003));
  };
  EXPECT_EQ(kw::vu::RaiseEvent(button.get(), 0x1003), 3);
  EXPECT_EQ(inner, (std::vector<int>{2, 2}));
  // Outer 0, then the inner events 0, 1 and 0, 1, then the rest of the outer one: 1, 2. Listener 2
  // appears once, from the event raised before its removal.
  EXPECT_EQ(log, (std::vector<int>{0, 0, 1, 0, 1, 1, 2}));
  log.clear();
  EXPECT_EQ(kw::vu::RaiseEvent(button.get(), 0x1003), 2);
  EXPECT_EQ(log, (std::vector<int>{0, 1}));
}

TEST_F(VuElementTest, AnElementWithOneListenerKeepsItsWayThroughWhatTheListenerDoes) {
  // Most elements have one listener; what it does inside its event holds as for many.
  struct Case {
    const char* what;
    // The step gets all it may act on as parameters, so the table can be built before any element
    // exists and each case can run on a fresh button.
    std::function<void(IUnknown* element, IVuEventSource* source, CSteppingListener* self,
                       CSteppingListener* other, int* inner)>
        step;
    int inner;                    // what the inner raising answered (-1: none was raised)
    std::vector<int> log;         // the first event
    std::string dumpAfter;        // the tree once it is over
    std::vector<int> nextLog;     // the event after it
  };
  const std::vector<Case> cases = {
      {"takes itself off and raises again: the inner event has no one",
       [](IUnknown* element, IVuEventSource* source, CSteppingListener* self, CSteppingListener*, int* inner) {
         // With its only registration gone, the inner raise must answer 0 even though the outer
         // event is still in the middle of calling this very listener.
         EXPECT_EQ(source->RemoveEventListener(self, 0x1003), S_OK);
         *inner = kw::vu::RaiseEvent(element, 0x1003);
       },
       0, {0}, "Button \"btn\"\n", {}},
      {"raises again: the inner event reaches it once more",
       [](IUnknown* element, IVuEventSource*, CSteppingListener*, CSteppingListener*, int* inner) {
         *inner = kw::vu::RaiseEvent(element, 0x1003);
       },
       1, {0, 0}, "Button \"btn\" events=[4099]\n", {0}},
      {"adds another: only the next event reaches it, after the first",
       [](IUnknown*, IVuEventSource* source, CSteppingListener*, CSteppingListener* other, int*) {
         // The outer event has already fixed its list to one listener, so the added one must not
         // be heard until the next raise.
         EXPECT_EQ(source->AddEventListener(0x1003, other), S_OK);
       },
       -1, {0}, "Button \"btn\" events=[4099, 4099]\n", {0, 1}},
      {"adds another and raises again: the inner event reaches both",
       [](IUnknown* element, IVuEventSource* source, CSteppingListener*, CSteppingListener* other, int* inner) {
         // The inner event starts after this addition and reaches 0 and 1. The outer one still has
         // just listener 0, so the log is 0, 0, 1 with no second 1.
         EXPECT_EQ(source->AddEventListener(0x1003, other), S_OK);
         *inner = kw::vu::RaiseEvent(element, 0x1003);
       },
       2, {0, 0, 1}, "Button \"btn\" events=[4099, 4099]\n", {0, 1}},
      {"closes the element: it lives through the event, and no event reaches anyone after",
       [](IUnknown* element, IVuEventSource*, CSteppingListener*, CSteppingListener*, int*) {
         ComPtr<IVuElement> e;
         ASSERT_EQ(element->QueryInterface(e.put()), S_OK);
         // Closes the element from within its own event. The registrations go at once, which is
         // why the dump afterwards lists no events and the next raise answers 0.
         EXPECT_EQ(e->Close(), S_OK);
       },
       -1, {0}, "Button \"btn\"\n", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto button = kw::vu::CreateElement(IVuButton::iid, u"btn");
    ComPtr<IVuEventSource> source;
    ASSERT_EQ(button->QueryInterface(source.put()), S_OK);
    std::vector<int> log;
    auto first = kw::MakeObject<CSteppingListener>(&log, 0);
    auto other = kw::MakeObject<CSteppingListener>(&log, 1);
    ASSERT_EQ(source->AddEventListener(0x1003, first.get()), S_OK);
    int inner = -1;
    first->onFirst = [&](IUnknown* element) { c.step(element, source.get(), first.get(), other.get(), &inner); };
    // The outer raise answers 1 in each case: it had one listener when it started, whatever the
    // step then adds, removes or closes.
    EXPECT_EQ(kw::vu::RaiseEvent(button.get(), 0x1003), 1);
    EXPECT_EQ(inner, c.inner);
    EXPECT_EQ(log, c.log);
    EXPECT_EQ(kw::vu::DumpTree(button.get()), c.dumpAfter);
    // A listener taken off is let go once the event is over; one still registered is held.
    const bool firstKept = c.dumpAfter.find("events=") != std::string::npos;
    // The test holds one reference and a live registration the second. Whether it is still
    // registered is read from the expected dump, which lists events only while some registration
    // remains.
    EXPECT_EQ(first->RefCount(), firstKept ? 2u : 1u);
    log.clear();
    // The step was used up by the first event, so this raise only logs, and its result must equal
    // the number of entries expected in nextLog.
    EXPECT_EQ(kw::vu::RaiseEvent(button.get(), 0x1003), static_cast<int>(c.nextLog.size()));
    EXPECT_EQ(log, c.nextLog);
    // An event of another id reaches no one.
    log.clear();
    EXPECT_EQ(kw::vu::RaiseEvent(button.get(), 102), 0);
    EXPECT_TRUE(log.empty());
  }
}

// Takes itself off its element when it hears an event, then counts the event in itself.
class CSelfRemovingListener : public kw::HostObject<IVuEventListener> {
 public:
  explicit CSelfRemovingListener(int* heardAfterRemoval) : heard_(heardAfterRemoval) {}
  HRESULT OnVuEvent(DWORD eventId, IUnknown* element, IKwData*) override {
    ComPtr<IVuEventSource> source;
    element->QueryInterface(source.put());
    // Removes itself for this event's id only. The call drops the registration, which in the test
    // is the sole lasting owner of this object.
    source->RemoveEventListener(this, eventId);
    ++count_;  // still alive: the element's list holds it until the event is over
    *heard_ = count_;
    return S_OK;
  }

 private:
  // Points to an int in the test, so the count can still be read after the listener itself is
  // gone.
  int* heard_;
  int count_ = 0;
};

TEST_F(VuElementTest, AListenerHeldOnlyByItsElementLivesThroughItsOwnRemoval) {
  // Runs with one listener and with three, because an element may treat a single registration
  // differently from a list.
  for (const int listeners : {1, 3}) {
    SCOPED_TRACE(listeners);
    auto button = kw::vu::CreateElement(IVuButton::iid, u"btn");
    ComPtr<IVuEventSource> source;
    ASSERT_EQ(button->QueryInterface(source.put()), S_OK);
    // Counted after the button exists, so the difference later on comes from the listeners alone.
    const long before = kw::LiveHostObjectCount();
    std::vector<int> heard(static_cast<size_t>(listeners), 0);
    for (int i = 0; i < listeners; ++i) {
      // The local reference ends with each turn of the loop, leaving the registration as the
      // listener's only owner when the event is raised.
      auto l = kw::MakeObject<CSelfRemovingListener>(&heard[static_cast<size_t>(i)]);
      ASSERT_EQ(source->AddEventListener(0x1003, l.get()), S_OK);
    }
    EXPECT_EQ(kw::LiveHostObjectCount(), before + listeners);
    EXPECT_EQ(kw::vu::RaiseEvent(button.get(), 0x1003), listeners);
    // Each listener was called exactly once, so removing one during the event made the walk
    // neither skip nor repeat a neighbour.
    EXPECT_EQ(heard, std::vector<int>(static_cast<size_t>(listeners), 1));
    // Let go once the event is over.
    EXPECT_EQ(kw::LiveHostObjectCount(), before);
    EXPECT_EQ(kw::vu::DumpTree(button.get()), "Button \"btn\"\n");
  }
}

TEST_F(VuElementTest, EventListenersAreKeptAsOftenAsTheyAreAdded) {
  auto button = kw::vu::CreateElement(IVuButton::iid, u"btn");
  ComPtr<IVuEventSource> source;
  ASSERT_EQ(button->QueryInterface(source.put()), S_OK);
  auto listener = kw::MakeObject<CEventRecorder>();
  EXPECT_EQ(source->AddEventListener(0x1003, listener.get()), S_OK);
  EXPECT_EQ(source->AddEventListener(0x1003, listener.get()), S_OK);
  EXPECT_EQ(source->AddEventListener(102, listener.get()), S_OK);
  // Registrations are listed in the order they were added, with the duplicate shown twice; 4099 is
  // 0x1003 in decimal.
  EXPECT_EQ(kw::vu::DumpTree(button.get()), "Button \"btn\" events=[4099, 4099, 102]\n");

  auto param = kw::MakeRecord({{u"name", u"ViewInfo"}});
  // The answer counts calls, not distinct listeners: one object registered twice for this id is
  // called twice with the same record.
  EXPECT_EQ(kw::vu::RaiseEvent(button.get(), 0x1003, param.get()), 2);
  EXPECT_EQ(kw::vu::RaiseEvent(button.get(), 7), 0);
  ASSERT_EQ(listener->heard.size(), 2u);
  EXPECT_EQ(listener->heard[0].id, 0x1003u);
  // Compares the pointer itself: the event hands out the same IUnknown pointer that the element
  // converts to here.
  EXPECT_EQ(listener->heard[0].element, static_cast<IUnknown*>(button.get()));
  EXPECT_EQ(listener->heard[1].param, "{name:\"ViewInfo\"}");

  // Removal by id takes every registration of that id; VU_ALL_EVENTS takes the rest.
  EXPECT_EQ(source->RemoveEventListener(listener.get(), 0x1003), S_OK);
  EXPECT_EQ(kw::vu::RaiseEvent(button.get(), 0x1003), 0);
  // Both duplicates went with the first removal, so nothing matches any more and the answer is
  // S_FALSE, not an error.
  EXPECT_EQ(source->RemoveEventListener(listener.get(), 0x1003), S_FALSE);
  EXPECT_EQ(source->RemoveEventListener(listener.get(), VU_ALL_EVENTS), S_OK);
  EXPECT_EQ(kw::vu::RaiseEvent(button.get(), 102), 0);
  EXPECT_EQ(source->AddEventListener(1, nullptr), E_INVALIDARG);
}

TEST_F(VuElementTest, MessagesGoFirstToEveryPreMessageAndStopWhenHandled) {
  std::vector<std::string> log;
  auto root = kw::vu::CreateElement(IVuFrame::iid, u"wnd");
  ComPtr<IVuMessageSource> source;
  ASSERT_EQ(root->QueryInterface(source.put()), S_OK);
  auto first = kw::MakeObject<CMessageRecorder>(&log, "first", true);
  auto second = kw::MakeObject<CMessageRecorder>(&log, "second", false);
  source->AddMessageListener(first.get());
  source->AddMessageListener(second.get());
  VUMSG msg;
  msg.message = 0x456;
  EXPECT_TRUE(kw::vu::RaiseMessage(root.get(), msg));
  // All PreMessage calls come first, for both listeners, and only then OnMessage. The first
  // listener handles it there, so second.On1110 never happens. 1110 is 0x456 in decimal.
  EXPECT_EQ(log, (std::vector<std::string>{"first.Pre1110", "second.Pre1110", "first.On1110"}));
  EXPECT_EQ(source->RemoveMessageListener(first.get()), S_OK);
  log.clear();
  // Without the handling listener the message runs to the end unclaimed, so the raise answers
  // FALSE although a listener did hear it.
  EXPECT_FALSE(kw::vu::RaiseMessage(root.get(), msg));
  EXPECT_EQ(log, (std::vector<std::string>{"second.Pre1110", "second.On1110"}));
}

TEST_F(VuElementTest, FindChildSearchesTheDescendantsDepthFirst) {
  auto root = kw::vu::CreateElement(IVuPanel::iid, u"root");
  auto a = kw::vu::CreateElement(IVuPanel::iid, u"a", root.get());
  // Shares its name with a label directly under the root. This one lies deeper but in the first
  // branch, so a depth-first search must find it, where a search level by level would find the
  // label.
  auto deep = kw::vu::CreateElement(IVuButton::iid, u"x", a.get());
  kw::vu::CreateElement(IVuLabel::iid, u"x", root.get());

  struct Row {
    const char16_t* name;
    HRESULT hr;
    IVuElement* found;
  };
  // The search leaves out the element it starts from, compares case exactly and finds nothing for
  // an empty name. These are ordinary misses with S_FALSE; only a null name, checked further down,
  // is an error.
  const Row rows[] = {{u"x", S_OK, deep.get()}, {u"a", S_OK, a.get()}, {u"root", S_FALSE, nullptr},
                      {u"X", S_FALSE, nullptr}, {u"", S_FALSE, nullptr}};
  for (const auto& row : rows) {
    BSTR name = Text(row.name);
    ComPtr<IVuElement> found;
    EXPECT_EQ(root->FindChild(name, found.put()), row.hr);
    EXPECT_EQ(found.get(), row.found);
    SysFreeString(name);
  }
  ComPtr<IVuElement> found;
  EXPECT_EQ(root->FindChild(nullptr, found.put()), E_INVALIDARG);
  EXPECT_EQ(kw::vu::FindByPath(root.get(), u"a/x"), deep);
  EXPECT_EQ(kw::vu::FindByPath(root.get(), u"a/none"), nullptr);
  EXPECT_EQ(kw::vu::RaiseEvent(root.get(), u"a/x", 0x1003), 0);
  // The two forms of "nobody heard it" differ: 0 means the element was found but has no listener
  // for the id, and -1 means the path led to no element.
  EXPECT_EQ(kw::vu::RaiseEvent(root.get(), u"a/none", 0x1003), -1);
  EXPECT_EQ(root->Close(), S_OK);
}

TEST_F(VuElementTest, ChildrenMoveAndCyclesAreRefused) {
  auto root = kw::vu::CreateElement(IVuPanel::iid, u"root");
  auto a = kw::vu::CreateElement(IVuPanel::iid, u"a", root.get());
  auto b = kw::vu::CreateElement(IVuPanel::iid, u"b", root.get());
  auto leaf = kw::vu::CreateElement(IVuImage::iid, u"leaf", a.get());
  // Adding a child that already has a parent moves it. The dump shows it under "b" and no longer
  // under "a", with no removal by the caller.
  EXPECT_EQ(b->AddChild(leaf.get(), 0), S_OK);
  EXPECT_EQ(kw::vu::DumpTree(root.get()), "Panel \"root\"\n  Panel \"a\"\n  Panel \"b\"\n    Image \"leaf\"\n");
  // The root is an ancestor of the leaf, so this would make the tree a ring. Adding an element to
  // itself is the shortest such ring and gets the same answer, as does a null child.
  EXPECT_EQ(leaf->AddChild(root.get(), 0), E_INVALIDARG);
  EXPECT_EQ(root->AddChild(root.get(), 0), E_INVALIDARG);
  EXPECT_EQ(root->AddChild(nullptr, 0), E_INVALIDARG);
  ComPtr<IVuElement> parent;
  EXPECT_EQ(leaf->GetParent(parent.put()), S_OK);
  EXPECT_EQ(parent, b);
}

TEST_F(VuElementTest, StateGoesIntoThePropertyBag) {
  auto root = kw::vu::CreateElement(IVuFrame::iid, u"wnd");
  auto panel = kw::vu::CreateElement(IVuPanel::iid, u"p", root.get());
  BSTR anchor = Text(u"TOPLEFT,RIGHT");
  BSTR tip = Text(u"say \"hi\"");
  panel->SetAnchor(anchor);
  panel->SetTip(tip);
  panel->SetHidden(TRUE);
  panel->SetAutoWidth(TRUE);
  // Margins of zero are still printed in the dump: what counts is that the property was set, not
  // that its value differs from the default.
  panel->SetMargins(RECT{0, 0, 0, 0});
  panel->SetSize(SIZE{16, 16});
  panel->BeginAddChildren();
  panel->Layout();
  auto data = kw::MakeRecord({{u"groupuin", DWORD(5)}});
  panel->SetItemData(data.get());
  // The set properties come out in order of name, not in the order of the calls, so "tip" is last
  // of them though it was set second. The state of adding children, the layout count and the item
  // data follow.
  EXPECT_EQ(kw::vu::DumpTree(root.get()),
            "Frame \"wnd\"\n"
            "  Panel \"p\" anchor=\"TOPLEFT,RIGHT\" autoWidth=1 hidden=1 margins=(0,0,0,0) size=16x16 "
            "tip=\"say \\\"hi\\\"\" adding=1 layouts=1 data={groupuin:5}\n");
  ComPtr<IKwData> got;
  EXPECT_EQ(panel->GetItemData(got.put()), S_OK);
  EXPECT_EQ(got, data);
  SIZE size{};
  EXPECT_EQ(panel->GetSize(&size), S_OK);
  EXPECT_EQ(size.cx, 16);
  RECT rect{};
  EXPECT_EQ(panel->GetScreenRect(&rect), S_OK);
  // No screen rectangle was set yet, so the answer is worked out from the size of 16 by 16. Once
  // SetScreenRect has been called, the rectangle given there is returned instead.
  EXPECT_EQ(rect.right, 16);
  kw::vu::SetScreenRect(panel.get(), RECT{10, 20, 30, 40});
  EXPECT_EQ(panel->GetScreenRect(&rect), S_OK);
  EXPECT_EQ(rect.bottom, 40);
  ComPtr<IUnknown> window;
  EXPECT_EQ(panel->GetOwnerWindow(window.put()), S_OK);
  // The owner window is the frame above the panel. Identity is compared because the two pointers
  // have different interface types.
  EXPECT_TRUE(kw::SameObject(window.get(), root.get()));
  EXPECT_EQ(panel->EndAddChildren(), S_OK);
  // Each EndAddChildren needs its own BeginAddChildren. There was one, so the second end has
  // nothing to close and answers S_FALSE.
  EXPECT_EQ(panel->EndAddChildren(), S_FALSE);
  SysFreeString(anchor);
  SysFreeString(tip);
  EXPECT_EQ(root->Close(), S_OK);
}

// What a layout reads back is what was set: the place in the parent, the margins and the width limit.
TEST_F(VuElementTest, GeometryReadsBackWhatWasSet) {
  auto label = kw::vu::CreateElement(IVuLabel::iid, u"l");
  // The outputs start at 7 so that a getter which succeeds without writing is noticed. If none of
  // them wrote, the sum below would be 7 * 7 = 49 instead of 0.
  POINT pos{7, 7};
  RECT margins{7, 7, 7, 7};
  LONG limit = 7;
  EXPECT_EQ(label->GetPos(&pos), S_OK);
  EXPECT_EQ(label->GetMargins(&margins), S_OK);
  EXPECT_EQ(label->GetWidthLimit(&limit), S_OK);
  EXPECT_EQ(pos.x + pos.y + margins.left + margins.top + margins.right + margins.bottom + limit, 0);
  label->SetPos(12, 3);
  label->SetMargins(RECT{1, 2, 3, 4});
  label->SetWidthLimit(120);
  EXPECT_EQ(label->GetPos(&pos), S_OK);
  EXPECT_EQ(pos.x, 12);
  EXPECT_EQ(pos.y, 3);
  EXPECT_EQ(label->GetMargins(&margins), S_OK);
  EXPECT_EQ(margins.left, 1);
  EXPECT_EQ(margins.bottom, 4);
  EXPECT_EQ(label->GetWidthLimit(&limit), S_OK);
  EXPECT_EQ(limit, 120);
  EXPECT_EQ(label->GetPos(nullptr), E_POINTER);
  EXPECT_EQ(kw::vu::DumpTree(label.get()), "Label \"l\" margins=(1,2,3,4) pos=12,3 widthLimit=120\n");
  label->Close();
}

TEST_F(VuElementTest, EveryKindIsMadeByItsIdThroughBothRoutes) {
  // Both browser interfaces stand for the same kind and share the name "Web", so a name does not
  // lead back to a single id, while the lookup by id text below does.
  const std::pair<IID, const char*> kinds[] = {
      {IVuElement::iid, "Element"},       {IVuPanel::iid, "Panel"},          {IVuLabel::iid, "Label"},
      {IVuHeadButton::iid, "HeadButton"}, {IVuFrame::iid, "Frame"},          {IVuButton::iid, "Button"},
      {IVuDropDownButton::iid, "DropDownButton"}, {IVuToolBar::iid, "ToolBar"}, {IVuMenu::iid, "Menu"},
      {IVuMenuItem::iid, "MenuItem"},     {IVuImage::iid, "Image"},          {IVuRichEdit::iid, "RichEdit"},
      {IVuMemberList::iid, "MemberList"}, {IVuWebBrowser::iid, "Web"},       {IVuIE::iid, "Web"},
  };
  for (const auto& [iid, name] : kinds) {
    ComPtr<IUnknown> byVu, byCore;
    EXPECT_EQ(Util::Vu::CreateObject(iid, iid, byVu.put_void()), S_OK) << name;
    EXPECT_EQ(kw::GetHostCore()->CreateObject(iid, iid, byCore.put_void()), S_OK) << name;
    ASSERT_TRUE(byVu && byCore) << name;
    // Each call must make a new object; neither route may hand out a shared instance.
    EXPECT_FALSE(kw::SameObject(byVu.get(), byCore.get())) << name;
    // One chain: the element's base and element pointers agree.
    ComPtr<IVuElementBase> base;
    ComPtr<IVuElement> element;
    ComPtr<IVuEventSource> source;
    ComPtr<IVuElementSecond> second;
    ComPtr<IVuElementThird> third;
    ASSERT_EQ(byVu->QueryInterface(base.put()), S_OK);
    ASSERT_EQ(byVu->QueryInterface(element.put()), S_OK);
    // Compares raw addresses, which agree only if IVuElementBase and IVuElement lie on one
    // inheritance chain in the object. Code that treats one pointer as the other depends on this.
    EXPECT_EQ(static_cast<void*>(base.get()), static_cast<void*>(element.get())) << name;
    EXPECT_EQ(byVu->QueryInterface(source.put()), S_OK);
    EXPECT_EQ(byVu->QueryInterface(second.put()), S_OK);
    EXPECT_EQ(byVu->QueryInterface(third.put()), S_OK);
    EXPECT_EQ(kw::vu::ElementKindName(iid), name);
    EXPECT_EQ(kw::vu::FindElementKind(kw::GuidToString(iid)), iid);
  }
  constexpr GUID unknown = "{0D1B2C3A-0000-4000-8000-00000000C001}"_guid;
  ComPtr<IUnknown> none;
  EXPECT_EQ(Util::Vu::CreateObject(unknown, unknown, none.put_void()), CLASS_E_CLASSNOTAVAILABLE);
  // The id names a known kind, but the object does not offer the interface asked for. That answers
  // E_NOINTERFACE, unlike the unknown id above, and the out pointer stays null in both cases.
  EXPECT_EQ(Util::Vu::CreateObject(IVuButton::iid, IVuMenu::iid, none.put_void()), E_NOINTERFACE);
  EXPECT_EQ(none, nullptr);
  // A failure set for one kind applies to both ways of creating it and lasts until the platform is
  // reset.
  kw::vu::SetCreateFailure(IVuButton::iid, E_OUTOFMEMORY);
  EXPECT_EQ(Util::Vu::CreateObject(IVuButton::iid, IVuButton::iid, none.put_void()), E_OUTOFMEMORY);
  EXPECT_EQ(kw::GetHostCore()->CreateObject(IVuButton::iid, IVuButton::iid, none.put_void()), E_OUTOFMEMORY);
  kw::ResetPlatform();
  // The manifest was emptied and the kinds are back in it.
  EXPECT_EQ(kw::GetHostCore()->CreateObject(IVuButton::iid, IVuButton::iid, none.put_void()), S_OK);
}

TEST_F(VuElementTest, AnIdThatIsNoKindIsAskedOfThePlatformRegistry) {
  constexpr GUID moduleElement = "{0D1B2C3A-0000-4000-8000-00000000C002}"_guid;
  int made = 0;
  // Maps an id that is no element kind to a function that makes a label. The counter shows that
  // the framework's create call really came through this function.
  kw::MapObject(moduleElement, [&made](REFIID riid, void** out) {
    ++made;
    return Util::Vu::CreateObject(IVuLabel::iid, riid, out);
  });
  ComPtr<IVuElement> e;
  EXPECT_EQ(Util::Vu::CreateObject(moduleElement, IVuElement::iid, e.put_void()), S_OK);
  EXPECT_EQ(made, 1);
  EXPECT_TRUE(e.query<IVuLabel>());
  // Without the core the mapping cannot be reached, so the same id now fails as an unknown class.
  kw::SetCoreAvailable(false);
  EXPECT_EQ(Util::Vu::CreateObject(moduleElement, IVuElement::iid, e.put_void()), CLASS_E_CLASSNOTAVAILABLE);
  // The framework's own kinds need no core.
  EXPECT_EQ(Util::Vu::CreateObject(IVuLabel::iid, IVuElement::iid, e.put_void()), S_OK);
}

TEST_F(VuElementTest, ButtonsAndMenusKeepWhatTheyAreGiven) {
  auto bar = kw::vu::CreateElement(IVuToolBar::iid, u"bar");
  ComPtr<IVuToolBar> toolbar;
  ASSERT_EQ(bar->QueryInterface(toolbar.put()), S_OK);
  ComPtr<IVuButton> button;
  ComPtr<IVuDropDownButton> drop;
  Util::Vu::CreateObject(IVuButton::iid, IVuButton::iid, button.put_void());
  Util::Vu::CreateObject(IVuDropDownButton::iid, IVuDropDownButton::iid, drop.put_void());
  // The names run against the order of adding, "b2" first and then "a1", so sorting by name gives
  // a visibly different result.
  BSTR b = Text(u"b2"), d = Text(u"a1"), text = Text(u"Send"), icon = Text(u"sysres:send.png");
  button->SetName(b);
  drop->SetName(d);
  button->SetText(text);
  button->SetIcon(icon);
  button->SetState(2);
  drop->SetIcon(icon);
  drop->SetState(0);
  EXPECT_EQ(toolbar->AddItem(button.get(), 0), S_OK);
  EXPECT_EQ(toolbar->AddItem(drop.get(), 0), S_OK);
  long count = 0;
  EXPECT_EQ(toolbar->GetItemCount(&count), S_OK);
  EXPECT_EQ(count, 2);
  ComPtr<IVuElement> item;
  EXPECT_EQ(toolbar->GetItem(1, item.put()), S_OK);
  EXPECT_TRUE(kw::SameObject(item.get(), drop.get()));
  EXPECT_EQ(toolbar->GetItem(2, item.put()), E_INVALIDARG);
  EXPECT_EQ(kw::vu::DumpTree(bar.get()),
            "ToolBar \"bar\"\n"
            "  Button \"b2\" icon=\"sysres:send.png\" state=2 text=\"Send\"\n"
            "  DropDownButton \"a1\" icon=\"sysres:send.png\" state=0\n");
  // Without a comparator the items come in the order they were added.
  EXPECT_EQ(kw::vu::SortedItemNames(bar.get()), (std::vector<std::u16string>{u"b2", u"a1"}));
  auto byName = kw::MakeObject<CAfterByName>();
  ComPtr<IVuSortable> sortable;
  ASSERT_EQ(bar->QueryInterface(sortable.put()), S_OK);
  sortable->SetComparator(byName.get());
  EXPECT_EQ(kw::vu::SortedItemNames(bar.get()), (std::vector<std::u16string>{u"a1", u"b2"}));
  // The extra argument reverses the sorted order. The result equals the order of adding only
  // because there are two items whose names were given backwards.
  EXPECT_EQ(kw::vu::SortedItemNames(bar.get(), true), (std::vector<std::u16string>{u"b2", u"a1"}));

  ComPtr<IVuMenu> menu;
  ASSERT_EQ(Util::Vu::CreateObject(IVuMenu::iid, IVuMenu::iid, menu.put_void()), S_OK);
  menu->Create(nullptr, 0);
  ComPtr<IVuMenuItem> view, sep;
  // An item is created from the menu first and takes its place in it through AppendItem below, so
  // its fields can be filled in between.
  ASSERT_EQ(menu->CreateItem(view.put()), S_OK);
  ASSERT_EQ(menu->CreateItem(sep.put()), S_OK);
  BSTR viewName = Text(u"ViewInfo");
  view->SetName(viewName);
  view->SetText(text);
  view->SetCheck(TRUE);
  view->SetEnabled(FALSE);
  sep->SetSeparator(TRUE);
  menu->AppendItem(view.get());
  menu->AppendItem(sep.get());
  // Drops what was journaled so far, so the lines checked next come from the popup alone.
  kw::JournalClear();
  EXPECT_EQ(menu->TrackPopup(bar.get(), 10, 20), S_OK);
  // The first line gives the position, the anchor and the item names, with "-" for the separator.
  // One line for each item follows, holding only the fields that were set.
  EXPECT_EQ(kw::JournalLines("vu.menu"),
            (std::vector<std::string>{"track 10 20 anchor \"bar\" [\"ViewInfo\", -]",
                                      "  \"ViewInfo\" checked=1 enabled=0 text=\"Send\"", "  -"}));
  // Strings used by several calls are freed once, here, after the last call that needs them.
  for (BSTR s : {b, d, text, icon, viewName}) SysFreeString(s);
  menu->Close();
  bar->Close();
}

// Answers S_OK to each call and records nothing. The test needs it only as an object whose
// reference count shows how long the element holds its sink.
class CCountingSink : public kw::HostObject<IIEHostSink> {
 public:
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return S_OK; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return S_OK; }
  HRESULT OnDocComplete() override { return S_OK; }
  HRESULT ShowContextMenu(DWORD, POINT*, IUnknown*, IDispatch*) override { return S_OK; }
  HRESULT OnClickFocus() override { return S_OK; }
  HRESULT OnShowMessage() override { return S_OK; }
  HRESULT OnRefresh() override { return S_OK; }
  HRESULT OnGetDropTarget(IUnknown*, IUnknown**) override { return S_OK; }
  HRESULT OnScriptError() override { return S_OK; }
};

TEST_F(VuElementTest, WebElementsJournalNavigationsScriptsAndCookies) {
  // Registers the same text that is later set as a cookie value, so the journal must print "***"
  // in its place.
  kw::RegisterSecret(std::string_view("0123456789abcdef"));
  auto page = kw::vu::CreateElement(IVuWebBrowser::iid, u"MiniportalIE");
  ComPtr<IVuIE> ie;
  ASSERT_EQ(page->QueryInterface(ie.put()), S_OK);
  BSTR url = Text(u"file:///tmp/index.html?g=1001");
  EXPECT_EQ(ie->Navigate(url, 0), S_OK);

  BSTR fn = Text(u"GroupDyncUpdated");
  // The second argument holds a quote and a bracket that would end the call early if pasted in as
  // they are. The journal must escape the quotes, so the whole text stays one argument.
  BSTR args[2] = {Text(u"2"), Text(u"a\"); alert(\"x")};
  VARIANT answer;
  answer.vt = VT_BOOL;
  answer.boolVal = VARIANT_TRUE;
  // The answer has to be stored before the call, since CallScript fills its result from what is
  // set for that function name.
  kw::vu::SetScriptResult(u"GroupDyncUpdated", answer);
  VARIANT result;
  EXPECT_EQ(ie->CallScript(fn, 2, args, &result), S_OK);
  EXPECT_EQ(result.vt, VT_BOOL);
  // One argument is announced but no array given, which is a pointer error. A missing function
  // name is an invalid argument instead. Neither call leaves a line in the journal checked below.
  EXPECT_EQ(ie->CallScript(fn, 1, nullptr, nullptr), E_POINTER);
  EXPECT_EQ(ie->CallScript(nullptr, 0, nullptr, nullptr), E_INVALIDARG);

  BSTR root = Text(u"file:///"), key = Text(u"clientkey"), keyValue = Text(u"0123456789abcdef"), lang = Text(u"ptlang"),
       l1 = Text(u"2052"), l2 = Text(u"1033");
  EXPECT_EQ(ie->SetCookie(root, key, keyValue), S_OK);
  EXPECT_EQ(ie->SetCookie(root, lang, l1), S_OK);
  // Same root and name as the line before: the stored value is replaced, so two cookies remain in
  // all, while the journal keeps both writes.
  EXPECT_EQ(ie->SetCookie(root, lang, l2), S_OK);
  EXPECT_EQ(kw::JournalLines(), (std::vector<std::string>{
                                    "web.navigate file:///tmp/index.html?g=1001",
                                    "web.script GroupDyncUpdated(\"2\", \"a\\\"); alert(\\\"x\")",
                                    "web.cookie file:/// clientkey=***",
                                    "web.cookie file:/// ptlang=2052",
                                    "web.cookie file:/// ptlang=1033",
                                }));
  const auto cookies = kw::vu::Cookies();
  ASSERT_EQ(cookies.size(), 2u);
  EXPECT_EQ(cookies[1].value, u"1033");

  auto sink = kw::MakeObject<CCountingSink>();
  EXPECT_EQ(ie->SetHostSink(sink.get()), S_OK);
  EXPECT_EQ(kw::vu::GetHostSink(page.get()).get(), sink.get());
  EXPECT_EQ(sink->RefCount(), 2u);  // ours and the element's
  page->Close();
  // Closing must give up the sink even though the test still holds the page, which leaves the
  // test's own reference.
  EXPECT_EQ(sink->RefCount(), 1u);
  for (BSTR s : {url, fn, args[0], args[1], root, key, keyValue, lang, l1, l2}) SysFreeString(s);
}

// Browser events of a web element, as one line each, with whether BeforeNavigate2 cancels.
class NavigationEvents : public kw::HostObject<IKwWebBrowserEvents> {
 public:
  // Gives "?" for a null pointer or a variant that is not a string, so an unexpected type shows up
  // in the log instead of being read as text.
  static std::string Url(VARIANT* url) {
    return url && url->vt == VT_BSTR ? Util::Convert::WSToUtf8(kw::BstrView(url->bstrVal)) : "?";
  }
  HRESULT BeforeNavigate2(IDispatch*, VARIANT* url, VARIANT*, VARIANT*, VARIANT*, VARIANT_BOOL* cancel) override {
    heard.push_back("before " + Url(url));
    // The event is logged before this decision, so a refused navigation still leaves its "before"
    // line. The flag is written only to cancel and otherwise left as it came in.
    if (Url(url) == refuse) *cancel = VARIANT_TRUE;
    return S_OK;
  }
  HRESULT NavigateError(IDispatch*, VARIANT*, VARIANT*, VARIANT*, VARIANT_BOOL*) override { return S_OK; }
  HRESULT DocumentComplete(IDispatch*, VARIANT* url) override {
    heard.push_back("document " + Url(url));
    return S_OK;
  }
  HRESULT NavigateComplete2(IDispatch*, VARIANT* url) override {
    heard.push_back("complete " + Url(url));
    return S_OK;
  }
  HRESULT NewWindow2(IDispatch**, VARIANT_BOOL*) override { return S_OK; }
  HRESULT NewWindow3(IDispatch**, VARIANT_BOOL*, DWORD, BSTR, BSTR) override { return S_OK; }
  HRESULT DownloadBegin() override { return S_OK; }
  HRESULT DownloadComplete() override { return S_OK; }
  HRESULT ProgressChange(LONG, LONG) override { return S_OK; }
  HRESULT CommandStateChange(LONG, VARIANT_BOOL) override { return S_OK; }
  HRESULT OnDragStart() override { return S_OK; }
  HRESULT OnDrag() override { return S_OK; }
  HRESULT OnDragEnd() override { return S_OK; }
  HRESULT OnDragEnter() override { return S_OK; }
  HRESULT OnDragOver() override { return S_OK; }
  HRESULT OnDragLeave() override { return S_OK; }
  HRESULT OnDrop() override { return S_OK; }
  std::vector<std::string> heard;
  std::string refuse;
};

// A navigation only starts inside Navigate: the location changes when it completes, from the loop;
// a later Navigate replaces one not yet completed, and a cancelled one changes nothing.
TEST_F(VuElementTest, WebNavigationCompletesFromTheLoop) {
  auto page = kw::vu::CreateElement(IVuWebBrowser::iid, u"Web");
  ComPtr<IVuIE> ie;
  ASSERT_EQ(page->QueryInterface(ie.put()), S_OK);
  ComPtr<IWebBrowser2> browser;
  ASSERT_EQ(ie->GetWebBrowser(browser.put()), S_OK);
  auto events = kw::MakeObject<NavigationEvents>();
  DWORD cookie = 0;
  ASSERT_EQ(Util::IEEvent::AdviseWebBrowser(browser.get(), events.get(), nullptr, cookie), S_OK);
  // Reads the address anew on each call, so the same check serves before and after the loop has
  // run.
  auto location = [&] {
    CKwBSTR shown;
    EXPECT_EQ(ie->GetLocationURL(shown.put()), S_OK);
    return Util::Convert::WSToUtf8(shown.View());
  };

  EXPECT_EQ(ie->Navigate(CKwBSTR(u"file:///a.html"), 0), S_OK);
  EXPECT_EQ(location(), "") << "not before the navigation completed";
  // BeforeNavigate2 is raised within Navigate itself, which is what lets a listener cancel before
  // anything starts. The two completion events have to wait for the loop.
  EXPECT_EQ(events->heard, std::vector<std::string>{"before file:///a.html"});
  kw::Scheduler::RunUntilQuiet();
  EXPECT_EQ(location(), "file:///a.html");
  EXPECT_EQ(events->heard, (std::vector<std::string>{"before file:///a.html", "complete file:///a.html",
                                                      "document file:///a.html"}));

  events->heard.clear();
  EXPECT_EQ(ie->Navigate(CKwBSTR(u"file:///b.html"), 0), S_OK);
  // Replaces the navigation to b before the loop had a turn. Both get a "before" event, but only c
  // completes, and until then the location stays at a.
  EXPECT_EQ(ie->Navigate(CKwBSTR(u"file:///c.html"), 0), S_OK);
  EXPECT_EQ(location(), "file:///a.html");
  kw::Scheduler::RunUntilQuiet();
  EXPECT_EQ(location(), "file:///c.html");
  EXPECT_EQ(events->heard, (std::vector<std::string>{"before file:///b.html", "before file:///c.html",
                                                      "complete file:///c.html", "document file:///c.html"}));

  events->refuse = "file:///d.html";
  const size_t lines = kw::JournalLines("web.navigate").size();
  // A cancelled navigation still answers S_OK. It shows only in the unchanged location and in the
  // journal, which gains no line.
  EXPECT_EQ(ie->Navigate(CKwBSTR(u"file:///d.html"), 0), S_OK);
  kw::Scheduler::RunUntilQuiet();
  EXPECT_EQ(location(), "file:///c.html");
  EXPECT_EQ(kw::JournalLines("web.navigate").size(), lines) << "a cancelled navigation is not started";

  // A navigation still under way when the element closes never completes.
  EXPECT_EQ(ie->Navigate(CKwBSTR(u"file:///e.html"), 0), S_OK);
  // Drops the "before" event of e, which came during Navigate, so an empty list at the end means
  // that no completion event arrived after the close.
  events->heard.clear();
  page->Close();
  kw::Scheduler::RunUntilQuiet();
  EXPECT_EQ(events->heard, std::vector<std::string>{});
}

// An autoHeight element takes the height of its shown content, margins included; others keep theirs.
TEST_F(VuElementTest, AnAutoHeightPanelFollowsItsContent) {
  for (const bool autoHeight : {true, false}) {
    SCOPED_TRACE(autoHeight);
    auto panel = kw::vu::CreateElement(IVuPanel::iid, u"p");
    panel->SetSize(SIZE{100, 40});
    panel->SetAutoHeight(autoHeight);
    auto a = kw::vu::CreateElement(IVuPanel::iid, u"a");
    auto b = kw::vu::CreateElement(IVuPanel::iid, u"b");
    // The children are created without a parent and attached here, so their later size and margin
    // changes are what the panel has to follow.
    ASSERT_EQ(a->Create(panel.get(), 0), S_OK);
    ASSERT_EQ(b->Create(panel.get(), 0), S_OK);
    a->SetSize(SIZE{100, 30});
    b->SetMargins(RECT{0, 20, 0, 5});
    b->SetSize(SIZE{100, 60});
    SIZE size{};
    panel->GetSize(&size);
    EXPECT_EQ(size.cx, 100);
    // The content reaches to the lowest edge of a child, not to the sum of heights: "a" ends at 30
    // and "b" at 20 + 60 + 5 = 85, both starting from the top. Without autoHeight the 40 set at
    // the start stands.
    EXPECT_EQ(size.cy, autoHeight ? 85 : 40);
    b->SetHidden(TRUE);
    // Changes by one so that a fresh height can be told from the earlier 30. With "b" hidden, its
    // 85 no longer counts and the panel shrinks to 31.
    a->SetSize(SIZE{100, 31});
    panel->GetSize(&size);
    EXPECT_EQ(size.cy, autoHeight ? 31 : 40) << "a hidden child takes no room";
    panel->Close();
  }
}

TEST_F(VuElementTest, RichEditsAndMemberListsKeepTheirState) {
  auto edit = kw::vu::CreateElement(IVuRichEdit::iid, u"MsgView");
  ComPtr<IVuRichEdit> rich;
  ASSERT_EQ(edit->QueryInterface(rich.put()), S_OK);
  rich->SetSel(3, 9);
  LONG start = -1, end = -1;
  EXPECT_EQ(rich->GetSel(&start, &end), S_OK);
  EXPECT_EQ(end, 9);
  rich->UpdateCaret(0);
  rich->MoveCaret(0, 9, TRUE);
  ComPtr<IUnknown> host;
  BSTR ns = Text(u"platform");
  // Makes a child element inside the edit. The dump below shows it with an empty name and the
  // namespace, type and flags it was given.
  EXPECT_EQ(rich->CreateElementExtHost(ns, GUID_NULL, 0, host.put()), S_OK);
  SysFreeString(ns);
  EXPECT_EQ(kw::vu::DumpTree(edit.get()),
            "RichEdit \"MsgView\" caret=(0,9,1) caretFlags=0 sel=(3,9)\n"
            "  ElementExtHost \"\" flags=0 namespace=\"platform\" type={00000000-0000-0000-0000-000000000000}\n");

  auto list = kw::vu::CreateElement(IVuMemberList::iid, u"MemberList");
  ComPtr<IVuMemberList> members;
  ASSERT_EQ(list->QueryInterface(members.put()), S_OK);
  EXPECT_EQ(kw::vu::AddMemberListNode(list.get(), 2002, RECT{10, 30, 200, 50}, 4), S_OK);
  // The selection is kept apart from the nodes: 2003 has no node, yet it is accepted and read
  // back.
  EXPECT_EQ(kw::vu::SetSelectedUins(list.get(), {2002, 2003}), S_OK);
  ComPtr<IUnknown> node;
  EXPECT_EQ(members->FindNodeByUin(2002, node.put()), S_OK);
  ComPtr<IVuMemberListNode> n;
  ASSERT_EQ(node->QueryInterface(n.put()), S_OK);
  int offset = 0;
  RECT rect{};
  n->GetIconOffset(&offset);
  n->GetRect(&rect);
  EXPECT_EQ(offset, 4);
  EXPECT_EQ(rect.top, 30);
  // The pointer still held the node of 2002 from the earlier search. A miss answers S_FALSE and
  // leaves it null, so a caller cannot mistake the old node for the result.
  EXPECT_EQ(members->FindNodeByUin(9, node.put()), S_FALSE);
  EXPECT_EQ(node, nullptr);
  ComPtr<IKwArray> selected;
  ASSERT_EQ(members->GetSelectedUins(selected.put()), S_OK);
  EXPECT_EQ(kw::DumpKwArray(selected.get()), "[2002, 2003]");
  members->ActivateContactPage(1);
  EXPECT_EQ(kw::vu::DumpTree(list.get()), "MemberList \"MemberList\" contactPage=1 nodes=[2002] selected=[2002, 2003]\n");
  EXPECT_EQ(kw::vu::AddMemberListNode(edit.get(), 1, RECT{}, 0), E_INVALIDARG);  // not a member list
  edit->Close();
  list->Close();
}

}  // namespace
