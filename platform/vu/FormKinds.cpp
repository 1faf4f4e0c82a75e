// Frames, labels, edits and the form controls of kw/vu/VuFormKinds.h, and the window calls of
// kw/vu/VuWindows.h over the frames' handles.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Kinds.h"
#include "kw/plinth/Journal.h"
#include "kw/plinth/KwDataBuild.h"
#include "kw/plinth/KwString.h"
#include "kw/plinth/KwTimer.h"
#include "kw/plinth/Platform.h"
#include "kw/vu/VuFormKinds.h"
#include "kw/vu/VuHost.h"
#include "kw/vu/VuTabKinds.h"
#include "kw/vu/VuLookupKinds.h"
#include "kw/vu/VuWindow.h"
#include "kw/vu/VuWindows.h"

namespace kw::vu {
namespace {

// Keeps the state of windows and form controls as fields and as properties on each element's core,
// where the tree shows them. A frame's core address serves as its window handle, so the window
// calls at the end look a handle up among the open frames before they touch it. A posted close
// request runs later as a task, asks the frame's listeners, and then destroys the frame unless one
// of them cancels. The list control holds most of the logic: rows pack their cells into one block
// each and refer by number to pictures shared across the list.
constexpr UINT kSysCommand = 0x112;
constexpr WPARAM kScClose = 0xF060;
// Raised with a record in which a listener may set bCancelClose. Event 0x1002 comes later and only
// if the frame is in fact destroyed; it carries no record and cannot be refused.
constexpr DWORD kEventCloseRequest = 0x100;
constexpr DWORD kEventFrameDestroyed = 0x1002;

// The string handed out belongs to the caller, who frees it with SysFreeString.
HRESULT CopyText(const std::u16string& text, BSTR* out) {
  if (!out) return E_POINTER;
  *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  // A null string is read as an empty one, so a null result is a failure only when there was text
  // to copy.
  return *out || text.empty() ? S_OK : E_OUTOFMEMORY;
}

// A show command as a window takes it: the minimise commands (2, 6, 7) minimise it, the restoring
// ones (1, 3, 4, 9) restore it, any other (hide, show, show without activating) leaves it as it is.
// "minimized" is there only while the window is minimised.
void ApplyShowCommand(ElementCore& core, int command) {
  // The number is recorded even when it changes nothing else. "shown" is left alone here, also for
  // 0 (hide): ShowFrame and ShowOwned are what set it.
  core.SetNumber("showCommand", command);
  if (command == 2 || command == 6 || command == 7) core.SetBool("minimized", TRUE);
  if (command == 1 || command == 3 || command == 4 || command == 9) core.RemoveProp("minimized");
}

// Open frames in the order they were made; a frame's handle is its core.
std::vector<ElementCore*>& FrameRegistry() {
  // Allocated once and not deleted, so a frame destroyed while the process shuts down still finds
  // the list when its destructor calls Forget.
  static auto* frames = new std::vector<ElementCore*>();
  return *frames;
}

// Does nothing for a core that is no longer listed, which lets both the close callback and the
// destructor call it for the same frame.
void Forget(ElementCore* core) {
  auto& frames = FrameRegistry();
  frames.erase(std::remove(frames.begin(), frames.end(), core), frames.end());
}

// A top-level window; the window interface keeps its top-most flag.
class CVuFrame : public CVuElementImpl<IVuDialogFrame, IVuWindow> {
 public:
  // The registry holds a plain pointer and no reference, so being listed does not keep a frame
  // alive; each way a frame can end must therefore take it out again.
  CVuFrame() : CVuElementImpl("Frame") {
    FrameRegistry().push_back(&core_);
    core_.SetOnClose([this] { Forget(&core_); });
  }
  // Covers a frame that is released without having been closed; its entry would otherwise point at
  // freed memory, and the next handle lookup could take it for an open frame.
  ~CVuFrame() override { Forget(&core_); }
  HRESULT ShowFrame() override {
    core_.SetBool("shown", TRUE);
    return S_OK;
  }
  // The flag has no field of its own: it is read back from the property that SetTopMost writes. An
  // absent property, or one that holds anything but "1", gives FALSE.
  HRESULT GetTopMost(BOOL* topMost) override {
    if (!topMost) return E_POINTER;
    *topMost = core_.Prop("topMost") == "1";
    return S_OK;
  }
  HRESULT SetTopMost(BOOL topMost) override {
    core_.SetBool("topMost", topMost);
    kw::JournalAppend("vu.window", "topmost " + QuoteText(core_.Name()) + " " + (topMost ? "1" : "0"));
    return S_OK;
  }
  HRESULT GetFrameEdges(int* e0, int* e1, int* e2, int* e3) override {
    if (!e0 || !e1 || !e2 || !e3) return E_POINTER;
    *e0 = edges_[0];
    *e1 = edges_[1];
    *e2 = edges_[2];
    *e3 = edges_[3];
    return S_OK;
  }
  HRESULT SetFrameEdges(int e0, int e1, int e2, int e3) override {
    edges_[0] = e0;
    edges_[1] = e1;
    edges_[2] = e2;
    edges_[3] = e3;
    return S_OK;
  }
  HRESULT ShowWindow(int command) override {
    ApplyShowCommand(core_, command);
    return S_OK;
  }
  HRESULT BringToFront() override {
    // The count is this frame's own: it tells how often the frame was brought forward, not where
    // it stands among other frames.
    core_.SetNumber("front", ++fronts_);
    return S_OK;
  }
  HRESULT SetTitle(BSTR title) override {
    core_.SetText("title", title);
    return S_OK;
  }
  HRESULT SetWindowText(BSTR text) override {
    core_.SetText("windowText", text);
    return S_OK;
  }
  // The handle is the address of the core and holds no reference. A closed frame gives a null
  // handle and E_FAIL.
  HRESULT GetHwnd(HWND* out) override {
    if (!out) return E_POINTER;
    *out = core_.IsClosed() ? nullptr : static_cast<HWND>(&core_);
    return *out ? S_OK : E_FAIL;
  }
  // Destroys at once without raising 0x100, so listeners cannot cancel it as they can a close
  // posted through PostMessageW. The argument is neither read nor written.
  HRESULT CloseFrame(DWORD*) override { return Destroy(); }
  HRESULT ShowOwned(HWND owner, BOOL show) override {
    const auto& frames = FrameRegistry();
    auto* ownerCore = static_cast<ElementCore*>(owner);
    // The order of the tests matters: the owner is looked up by address first, and IsClosed is
    // called only on a core known to be in the registry. A null, stale or foreign handle is thus
    // refused without being dereferenced.
    if (!owner || std::find(frames.begin(), frames.end(), ownerCore) == frames.end() || ownerCore->IsClosed())
      return E_INVALIDARG;
    // Only the owner's name at this moment is stored; no link to the owner is kept, so closing the
    // owner does not act on this frame.
    core_.SetText("owner", CKwBSTR(ownerCore->Name().c_str()));
    core_.SetBool("shown", show);
    return S_OK;
  }
  HRESULT Destroy() override {
    if (core_.IsClosed()) return S_FALSE;
    // The listeners of 0x1002 may drop the last reference the frame's owner held.
    ComPtr<IVuFrame> self(this);
    // Raised while the core is still open, so listeners can still find the frame by its handle.
    // Close comes after it and takes the frame out of the registry through the callback set in the
    // constructor.
    core_.RaiseEvent(kEventFrameDestroyed, nullptr);
    core_.Close();
    return S_OK;
  }

 private:
  long long fronts_ = 0;
  int edges_[4] = {0, 0, 0, 0};
};

// The text goes only to the property; no copy is kept because the label has no getter.
class CVuLabel : public CVuElementImpl<IVuLabel> {
 public:
  CVuLabel() : CVuElementImpl("Label") {}
  HRESULT SetText(BSTR text) override {
    core_.SetText("text", text);
    return S_OK;
  }
};

// The text is held twice, in text_ for GetText and as a property for the tree, so a change has to
// write both. The read-only flag, selection and focus are only recorded: SetText still works on a
// read-only edit, and the selection is not checked against the text's length.
class CVuEditCtrl : public CVuElementImpl<IVuEditCtrl> {
 public:
  CVuEditCtrl() : CVuElementImpl("EditCtrl") {}
  HRESULT SetText(BSTR text) override {
    text_ = kw::BstrView(text);
    core_.SetText("text", text);
    return S_OK;
  }
  HRESULT GetText(BSTR* out) override {
    return CopyText(text_, out);
  }
  HRESULT SetReadOnly(BOOL readOnly) override {
    core_.SetBool("readOnly", readOnly);
    return S_OK;
  }
  HRESULT SetSel(LONG start, LONG end) override {
    core_.SetProp("sel", std::to_string(start) + "," + std::to_string(end));
    return S_OK;
  }
  HRESULT SetFocus() override {
    core_.SetBool("focus", TRUE);
    return S_OK;
  }

 private:
  std::u16string text_;
};

// Characters in a heap block of just their size: a list keeps one per row and one per picture,
// and a string's own size, room and growth would outweigh many of them.
class Units {
 public:
  Units() = default;
  explicit Units(std::u16string_view text) { Replace(0, 0, text); }
  // Declaring the moves rules out copying, so each block has one owner. Row and Image inherit
  // this: the vectors that hold them can move them but not copy them. The source is left without a
  // block and reads as empty.
  Units(Units&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  Units& operator=(Units&& other) noexcept {
    if (this != &other) {
      std::free(p_);
      p_ = std::exchange(other.p_, nullptr);
    }
    return *this;
  }
  ~Units() { std::free(p_); }

  size_t size() const { return p_ ? p_->size : 0; }
  char16_t operator[](size_t i) const { return Chars()[i]; }
  char16_t& operator[](size_t i) { return Chars()[i]; }
  // Points into the block, so the view is good only until the next Replace, Append or move.
  // Without a block it is a null pointer with length 0, which is a valid empty view.
  std::u16string_view View() const { return {Chars(), size()}; }

  // Puts text in place of the old units from at; the block grows to just what it then holds.
  void Replace(size_t at, size_t old, std::u16string_view text) {
    // The caller must keep at + old within size(), or tail wraps round. With 10 units, at 4, old 2
    // and a text of 5, the tail is 4 units and the new size 13. The text must not lie in this same
    // block, since the block may be moved about or freed here.
    const size_t n = size();
    const size_t tail = n - at - old;
    const size_t grown = n - old + text.size();
    // Size and room are stored in 32 bits, so a larger count could not be recorded.
    if (grown > 0xFFFFFFFFu) throw std::bad_alloc();
    if (grown > (p_ ? p_->room : 0)) {
      auto* block = static_cast<Block*>(std::malloc(sizeof(Block) + grown * sizeof(char16_t)));
      if (!block) throw std::bad_alloc();
      char16_t* to = reinterpret_cast<char16_t*>(block + 1);
      if (at) std::memcpy(to, Chars(), at * sizeof(char16_t));
      if (tail) std::memcpy(to + at + text.size(), Chars() + at + old, tail * sizeof(char16_t));
      if (!text.empty()) std::memcpy(to + at, text.data(), text.size() * sizeof(char16_t));
      block->room = static_cast<uint32_t>(grown);
      // Freed only after the head and tail have been copied out of it. A failed allocation throws
      // before this point and leaves the old contents whole.
      std::free(p_);
      p_ = block;
    } else if (p_) {
      // The tail moves first, because a longer text would overwrite its start; memmove is needed
      // as the old and new places can overlap. The room is kept when the text shrinks, so a later
      // growth up to it needs no new block.
      if (tail) std::memmove(Chars() + at + text.size(), Chars() + at + old, tail * sizeof(char16_t));
      if (!text.empty()) std::memcpy(Chars() + at, text.data(), text.size() * sizeof(char16_t));
    }
    // With no block here the new size is 0, and nothing has to be recorded.
    if (p_) p_->size = static_cast<uint32_t>(grown);
  }
  void Append(size_t count, char16_t unit) {
    const size_t at = size();
    Replace(at, 0, std::u16string(count, unit));
  }

 private:
  struct Block {
    uint32_t size;
    uint32_t room;
  };
  char16_t* Chars() const { return p_ ? reinterpret_cast<char16_t*>(p_ + 1) : nullptr; }
  Block* p_ = nullptr;
};

// Rows print in the tree as "rows" and the selection as "selected".
// A list control is a control: it takes the focus (counted as "focus").
class CVuListCtrl : public CVuElementImpl<IVuListCtrl, IVuControl, IVuStandInKindState> {
 public:
  // The host's view of the cells.
  IUnknown* Comparator(bool) override { return nullptr; }
  IIEHostSink* HostSink() override { return nullptr; }
  HRESULT AddNode(DWORD, const RECT&, int) override { return E_NOTIMPL; }
  HRESULT SetSelection(const std::vector<DWORD>&) override { return E_NOTIMPL; }
  std::optional<std::u16string> CellText(long row, long column) override {
    if (!Valid(row) || column < 0) return std::nullopt;
    const Units& cells = rows_[static_cast<size_t>(row)].cells;
    const size_t at = FindCell(cells, static_cast<size_t>(column));
    // A column that was never written and one that has only an image both count as having no text,
    // while a text set to empty comes back as an empty string.
    if (at == kNoCell || !HasText(cells, at)) return std::nullopt;
    return std::u16string(TextOf(cells, at));
  }
  CVuListCtrl() : CVuElementImpl("ListCtrl") {
    // Cells hold numbers into images_, so rows and images are dropped together. The count goes
    // back to 0 to stay true to the empty row list.
    core_.SetOnClose([this] {
      rows_.clear();
      ForgetImages();
      selectedCount_ = 0;
      comparator_.reset();
    });
  }
  HRESULT SetFocus() override {
    core_.SetNumber("focus", ++focus_);
    return S_OK;
  }
  HRESULT SetRowCount(long count) override {
    if (count < 0) return E_INVALIDARG;
    rows_.resize(static_cast<size_t>(count));
    // Pictures are forgotten only once no row is left; while any row remains, its cells may still
    // hold numbers into images_.
    if (rows_.empty()) ForgetImages();
    selectedCount_ = 0;
    // Counted afresh because the rows cut off by a smaller count may have been selected.
    for (const auto& r : rows_) selectedCount_ += r.selected ? 1 : 0;
    Describe();
    return S_OK;
  }
  HRESULT GetRowCount(long* count) override {
    if (!count) return E_POINTER;
    *count = static_cast<long>(rows_.size());
    return S_OK;
  }
  HRESULT SetRowData(long row, long, IKwData* data) override {
    if (!Valid(row)) return E_INVALIDARG;
    rows_[static_cast<size_t>(row)].data = data;
    return S_OK;
  }
  HRESULT GetRowData(long row, long, IKwData** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!Valid(row)) return E_INVALIDARG;
    // A row without a record is not an error: the result is null with S_FALSE.
    return rows_[static_cast<size_t>(row)].data ? rows_[static_cast<size_t>(row)].data.CopyTo(out) : S_FALSE;
  }
  HRESULT SetCellText(long row, long column, BSTR text) override {
    if (!Valid(row) || column < 0) return E_INVALIDARG;
    Units& cells = rows_[static_cast<size_t>(row)].cells;
    // This is an offset and not a pointer, so it stays valid when Replace below moves the cells to
    // a new block.
    const size_t at = MakeCell(cells, static_cast<size_t>(column));
    const std::u16string_view value = kw::BstrView(text);
    // The old length must be read before the header is rewritten. Stored numbers are one more than
    // the length: "abc" is stored as 4 and an empty text as 1, which keeps it apart from 0, no
    // text.
    const size_t old = HasText(cells, at) ? Number(cells, at) - 1 : 0;
    cells.Replace(at + kHeader, old, value);
    SetNumber(cells, at, value.size() + 1);
    return S_OK;
  }
  HRESULT GetNextSelected(long after, long* next) override {
    if (!next) return E_POINTER;
    *next = -1;
    // Starts just past the given row, or at row 0 for a negative one. With rows 2 and 5 selected,
    // calls with -1, 2 and 5 give 2, 5 and -1; the end of the selection is S_OK too, so callers
    // test the row.
    for (long i = after < 0 ? 0 : after + 1; i < static_cast<long>(rows_.size()); ++i)
      if (rows_[static_cast<size_t>(i)].selected) {
        *next = i;
        break;
      }
    return S_OK;
  }
  HRESULT ClearSelection() override {
    for (auto& r : rows_) r.selected = false;
    selectedCount_ = 0;
    Describe();
    return S_OK;
  }
  HRESULT SelectRow(long row) override {
    if (!Valid(row)) return E_INVALIDARG;
    // Counted only when the row was not yet selected, so selecting it twice does not spoil
    // selectedCount_. Other selected rows stay selected.
    if (!rows_[static_cast<size_t>(row)].selected) ++selectedCount_;
    rows_[static_cast<size_t>(row)].selected = true;
    Describe();
    return S_OK;
  }
  HRESULT InsertColumn(long index, long width, BSTR title) override {
    // -1 appends, and an index equal to the number of columns does the same.
    if (index < -1 || index > static_cast<long>(columns_.size())) return E_INVALIDARG;
    std::string column = std::to_string(width) + ":" + QuoteText(kw::BstrView(title));
    columns_.insert(index < 0 ? columns_.end() : columns_.begin() + index, column);
    std::string text;
    for (const auto& c : columns_) text += (text.empty() ? "" : ",") + c;
    core_.SetProp("columns", "[" + text + "]");
    return S_OK;
  }
  HRESULT SetListStyle(DWORD style, DWORD extended) override {
    core_.SetProp("listStyle", std::to_string(style) + "," + std::to_string(extended));
    return S_OK;
  }
  HRESULT SetSortComparer(IUnknown* comparer) override {
    comparator_ = comparer;
    core_.SetBool("sortComparer", comparer != nullptr);
    return S_OK;
  }
  HRESULT InsertRow(long index) override {
    if (index < 0 || static_cast<size_t>(index) > rows_.size()) return E_INVALIDARG;
    // The new row is unselected, so the count stands, but selected rows below it move down by one
    // and Describe must print their new indexes.
    rows_.insert(rows_.begin() + index, Row{});
    Describe();
    return S_OK;
  }
  HRESULT DeleteRow(long index) override {
    if (!Valid(index)) return E_INVALIDARG;
    // Has to come before the erase, while the row's flag can still be read.
    if (rows_[static_cast<size_t>(index)].selected) --selectedCount_;
    rows_.erase(rows_.begin() + index);
    Describe();
    return S_OK;
  }
  HRESULT GetSelectedCount(long* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    for (const auto& r : rows_) *count += r.selected ? 1 : 0;
    return S_OK;
  }
  HRESULT Sort(IUnknown* comparer, long column, long code) override {
    ComPtr<IKwIUnknownSort> sort;
    // A comparer passed in wins over the one kept by SetSortComparer; with neither, or with one
    // that lacks the sort interface, the rows are left as they are.
    IUnknown* source = comparer ? comparer : comparator_.get();
    if (!source || FAILED(source->QueryInterface(IKwIUnknownSort::iid, sort.put_void())) || !sort) return E_INVALIDARG;
    const BOOL ascending = code == 1 ? TRUE : FALSE;
    // a before b when b is to be placed after a.
    auto before = [&](const Row& a, const Row& b) {
      // Rows with a record go before rows without one in either direction, and two rows without
      // one count as equal. The comparer therefore never gets a null record.
      if (!a.data || !b.data) return a.data && !b.data;
      // The column and direction travel inside the record passed first to Compare, so sorting
      // writes these two keys into the rows' own records.
      b.data->SetInt(u"nColumn", static_cast<int>(column));
      b.data->SetBool(u"bAccend", ascending);
      BOOL after = FALSE;
      // A failed comparison counts as "not before", and the stable sort then leaves rows that tie
      // in their earlier order.
      if (FAILED(sort->Compare(b.data.get(), a.data.get(), &after))) return false;
      return after != FALSE;
    };
    std::stable_sort(rows_.begin(), rows_.end(), before);
    core_.SetProp("sorted", std::to_string(column) + "," + std::to_string(code));
    // Selection flags move along with their rows, so the count is unchanged but the printed
    // indexes may differ.
    Describe();
    return S_OK;
  }
  HRESULT SetCellImage(long row, long column, IUnknown* image) override {
    if (!Valid(row) || column < 0) return E_INVALIDARG;
    // A null image gives 0, which clears the cell's picture. The entry in images_ stays, since
    // other cells may share its number.
    const size_t index = image ? ImageIndex(image) : 0;
    Units& cells = rows_[static_cast<size_t>(row)].cells;
    const size_t at = MakeCell(cells, static_cast<size_t>(column));
    SetNumber(cells, at + 2, index);
    return S_OK;
  }
  HRESULT GetCellImage(long row, long column, IUnknown** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!Valid(row) || column < 0) return E_INVALIDARG;
    const Units& cells = rows_[static_cast<size_t>(row)].cells;
    const size_t at = FindCell(cells, static_cast<size_t>(column));
    const size_t index = at == kNoCell ? 0 : Number(cells, at + 2);
    if (index == 0) return S_FALSE;
    const Image& picture = images_[index - 1];
    if (picture.other) return picture.other.CopyTo(out);
    // A picture known by file and flag is made anew for each call, so the caller does not get back
    // the very object given to SetCellImage. Other objects are returned as they were given.
    ComPtr<IUnknown> made = MakeCellImage(std::u16string(picture.file.View()), picture.flag);
    if (!made) return E_OUTOFMEMORY;
    *out = made.Detach();
    return S_OK;
  }
  HRESULT BeginUpdate() override {
    core_.SetNumber("updating", ++updating_);
    return S_OK;
  }
  HRESULT EndUpdate() override {
    // Calls nest, and an EndUpdate without a matching BeginUpdate leaves the count at 0.
    if (updating_ > 0) --updating_;
    core_.SetNumber("updating", updating_);
    return S_OK;
  }

 private:
  long long focus_ = 0;
  std::vector<std::string> columns_;
  // A row keeps its record and its cells in one block, as a list control keeps an item's texts
  // and image numbers: per column a header (the text's length plus one, 0 for no text; the image's
  // number in images_ plus one, 0 for none; two units each), then the text.
  struct Row {
    ComPtr<IKwData> data;
    Units cells;
    bool selected = false;
  };
  static constexpr size_t kHeader = 4;
  static constexpr size_t kNoCell = static_cast<size_t>(-1);
  // The low 16 bits come first: 70000 is kept as the units 4464 and 1, since 1 * 65536 + 4464 =
  // 70000.
  static size_t Number(const Units& cells, size_t at) {
    return static_cast<size_t>(cells[at]) | (static_cast<size_t>(cells[at + 1]) << 16);
  }
  static void SetNumber(Units& cells, size_t at, size_t value) {
    cells[at] = static_cast<char16_t>(value & 0xFFFF);
    cells[at + 1] = static_cast<char16_t>((value >> 16) & 0xFFFF);
  }
  static bool HasText(const Units& cells, size_t at) { return Number(cells, at) != 0; }
  // Call only when HasText holds; for a stored 0 the length would wrap round to a huge value.
  static std::u16string_view TextOf(const Units& cells, size_t at) {
    return cells.View().substr(at + kHeader, Number(cells, at) - 1);
  }
  // A cell with the text "ab" at offset 0 stores 3, so the next header is at 0 + 4 + 2 = 6. A cell
  // without text takes up just its 4 header units.
  static size_t Next(const Units& cells, size_t at) {
    return at + kHeader + (HasText(cells, at) ? Number(cells, at) - 1 : 0);
  }
  // Where the column's header starts; kNoCell for a column never written.
  static size_t FindCell(const Units& cells, size_t column) {
    // Cells have no index, so reaching a column means stepping over each one before it. The walk
    // ends early when the row has fewer cells.
    size_t at = 0;
    for (size_t i = 0; i < column && at < cells.size(); ++i) at = Next(cells, at);
    return at < cells.size() ? at : kNoCell;
  }
  // The same, adding empty cells up to the column.
  static size_t MakeCell(Units& cells, size_t column) {
    size_t at = 0;
    for (size_t i = 0;; ++i) {
      // Four zero units make a cell with neither text nor image. Writing column 2 of an empty row
      // thus creates columns 0 and 1 as well, which keeps a cell's position equal to its column
      // number.
      if (at == cells.size()) cells.Append(kHeader, u'\0');
      if (i == column) return at;
      at = Next(cells, at);
    }
  }

  // The pictures the cells show, each kept once; a row's cell holds its number. An object that is
  // not a cell image of this framework is kept as it was given.
  struct Image {
    Units file;
    ComPtr<IUnknown> other;
    bool flag = false;
  };
  static size_t HashOf(std::u16string_view file, bool flag) {
    // The flag changes the hash so that one file with and without it starts at different slots;
    // the lookup still compares both file and flag.
    return std::hash<std::u16string_view>()(file) ^ (flag ? 0x9E3779B9u : 0u);
  }
  // The image's number plus one. Pictures of this framework are found by file and flag in an
  // open table of numbers (no node per picture: a list of members shows a picture each).
  size_t ImageIndex(IUnknown* image) {
    Image picture;
    std::u16string file;
    if (!ReadCellImage(image, &file, &picture.flag)) {
      // Such an object gets a new entry at each call and is not put in the table, so tabled_ can
      // be smaller than the size of images_.
      picture.other = image;
      images_.push_back(std::move(picture));
      return images_.size();
    }
    const size_t hash = HashOf(file, picture.flag);
    // For an empty table this wraps to the largest value, but the loop's condition then fails
    // before any slot is read.
    const size_t mask = imageTable_.size() - 1;
    for (size_t i = hash & mask; !imageTable_.empty(); i = (i + 1) & mask) {
      const uint32_t entry = imageTable_[i];
      // 0 marks a free slot, which is why entries are numbers plus one. Reaching one proves the
      // picture is not known, as entries are not removed singly.
      if (!entry) break;
      const Image& known = images_[entry - 1];
      if (!known.other && known.flag == picture.flag && known.file.View() == file) return entry;
    }
    if (images_.size() >= 0xFFFFFFFFu) throw std::bad_alloc();
    picture.file = Units(file);
    // Grows before the table would pass three quarters: 16 slots take 12 pictures, and the 13th
    // makes it 32, as 13 * 4 > 16 * 3. This must precede the push_back below, or Retable would
    // enter the new picture and Table would enter it again.
    if ((tabled_ + 1) * 4 > imageTable_.size() * 3) Retable(std::max<size_t>(16, imageTable_.size() * 2));
    images_.push_back(std::move(picture));
    Table(hash, images_.size());
    ++tabled_;
    return images_.size();
  }
  // Needs a table with at least one free slot, or the search would not end; ImageIndex sees to
  // that before calling. It does not look for duplicates.
  void Table(size_t hash, size_t entry) {
    const size_t mask = imageTable_.size() - 1;
    size_t i = hash & mask;
    while (imageTable_[i]) i = (i + 1) & mask;
    imageTable_[i] = static_cast<uint32_t>(entry);
  }
  // The size must be a power of two, because the mask replaces a division. Slots depend on the
  // size, so each picture is placed again from its hash; the numbers held by cells do not change.
  void Retable(size_t size) {
    std::vector<uint32_t>(size, 0).swap(imageTable_);
    for (size_t i = 0; i < images_.size(); ++i)
      if (!images_[i].other) Table(HashOf(images_[i].file.View(), images_[i].flag), i + 1);
  }
  // The table holds numbers into images_, so both are emptied together with the count. Call it
  // only when no row is left to refer to a picture; the next one starts a table of 16 slots.
  void ForgetImages() {
    imageTable_.clear();
    tabled_ = 0;
    images_.clear();
  }
  bool Valid(long row) const { return row >= 0 && static_cast<size_t>(row) < rows_.size(); }
  void Describe() {
    core_.SetNumber("rows", static_cast<long long>(rows_.size()));
    // Only a list with a selection is walked, so filling a list costs the same per row.
    std::string selected;
    // Relies on selectedCount_ matching the rows' flags: were it wrongly 0, the property would
    // read "[]" despite a selection. Rows 1 and 3 selected print as "[1,3]".
    for (size_t i = 0; selectedCount_ > 0 && i < rows_.size(); ++i)
      if (rows_[i].selected) selected += (selected.empty() ? "" : ",") + std::to_string(i);
    core_.SetProp("selected", "[" + selected + "]");
  }
  std::vector<Row> rows_;
  std::vector<Image> images_;
  std::vector<uint32_t> imageTable_;  // a power of two in size, filled to three quarters at most
  size_t tabled_ = 0;
  size_t selectedCount_ = 0;
  ComPtr<IUnknown> comparator_;
  long long updating_ = 0;
};

// Has its own copy of the text because a combo box reads it through GetText when the item is
// chosen.
class CVuListItem : public CVuElementImpl<IVuListItem> {
 public:
  CVuListItem() : CVuElementImpl("ListItem") {}
  HRESULT SetText(BSTR text) override {
    text_ = kw::BstrView(text);
    core_.SetText("text", text);
    return S_OK;
  }
  HRESULT GetText(BSTR* out) override { return CopyText(text_, out); }

 private:
  std::u16string text_;
};

// Holds references to its items until it closes. The value is a text of its own, which SetValue
// can set to something no item has.
class CVuComboBox : public CVuElementImpl<IVuComboBox> {
 public:
  CVuComboBox() : CVuElementImpl("ComboBox") {
    core_.SetOnClose([this] { items_.clear(); });
  }
  HRESULT AddItem(IVuListItem* item) override {
    if (!item) return E_INVALIDARG;
    items_.emplace_back(item);
    core_.SetNumber("items", static_cast<long long>(items_.size()));
    return S_OK;
  }
  HRESULT SetValue(BSTR text) override {
    value_ = kw::BstrView(text);
    core_.SetText("value", text);
    return S_OK;
  }
  HRESULT GetValue(BSTR* out) override { return CopyText(value_, out); }
  HRESULT SetCurSel(LONG index) override {
    if (index < 0 || static_cast<size_t>(index) >= items_.size()) return E_INVALIDARG;
    // Starts as null so that a GetText that fails leaves something SysFreeString accepts. The
    // item's text is copied now, so changing the item later does not change the value; the index
    // itself is not kept.
    BSTR text = nullptr;
    items_[static_cast<size_t>(index)]->GetText(&text);
    SetValue(text);
    SysFreeString(text);
    return S_OK;
  }

 private:
  std::vector<ComPtr<IVuListItem>> items_;
  std::u16string value_;
};

class CVuCheckButton : public CVuElementImpl<IVuCheckButton> {
 public:
  CVuCheckButton() : CVuElementImpl("CheckButton") {}
  HRESULT SetCheck(BOOL checked) override {
    // Any nonzero input is stored as TRUE, so GetCheck gives 1 even after SetCheck(5).
    checked_ = checked ? TRUE : FALSE;
    core_.SetBool("checked", checked_);
    return S_OK;
  }
  HRESULT GetCheck(BOOL* out) override {
    if (!out) return E_POINTER;
    *out = checked_;
    return S_OK;
  }

 private:
  BOOL checked_ = FALSE;
};

// Knows nothing of the buttons in the group: the value is accepted as given and returned
// unchanged.
class CVuRadioGroup : public CVuElementImpl<IVuRadioGroup> {
 public:
  CVuRadioGroup() : CVuElementImpl("RadioGroup") {}
  HRESULT SetValue(BSTR value) override {
    value_ = kw::BstrView(value);
    core_.SetText("value", value);
    return S_OK;
  }
  HRESULT GetValue(BSTR* out) override { return CopyText(value_, out); }

 private:
  std::u16string value_;
};

// Its setters only record what they are told, for the tree; no image is loaded here, and Reload
// just counts its calls.
class CVuHeadImage : public CVuElementImpl<IVuHeadImage> {
 public:
  CVuHeadImage() : CVuElementImpl("HeadImage") {}
  HRESULT SetGroupUin(DWORD groupUin) override {
    core_.SetNumber("groupUin", groupUin);
    return S_OK;
  }
  HRESULT SetDecoration(DWORD decoration) override {
    core_.SetProp("decoration", "0x" + ToHex(decoration));
    return S_OK;
  }
  HRESULT SetImageFile(BSTR path) override {
    core_.SetText("image", path);
    return S_OK;
  }
  HRESULT SetTagImage(BSTR path, DWORD) override {
    core_.SetText("tagImage", path);
    return S_OK;
  }
  HRESULT Reload() override {
    core_.SetNumber("reloads", ++reloads_);
    return S_OK;
  }
  HRESULT SetHeadSize(int size) override {
    core_.SetNumber("headSize", size);
    return S_OK;
  }

 private:
  static std::string ToHex(DWORD v) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    // The body runs at least once so that 0 gives "0". Digits are put in front, lowest first:
    // 0x1a2 grows as "2", "a2", "1a2".
    do {
      s.insert(s.begin(), digits[v & 0xF]);
      v >>= 4;
    } while (v);
    return s;
  }
  long long reloads_ = 0;
};

// The handle is only compared by address until it is found in the registry, so any value may be
// passed in, also that of a frame already gone.
ElementCore* OpenFrame(HWND window) {
  auto* core = static_cast<ElementCore*>(window);
  const auto& frames = FrameRegistry();
  return window && std::find(frames.begin(), frames.end(), core) != frames.end() && !core->IsClosed() ? core
                                                                                                     : nullptr;
}

}  // namespace

// Returns references in a list of its own, so the caller can close frames while going through it
// without disturbing the registry.
std::vector<ComPtr<IVuFrame>> OpenFrames() {
  std::vector<ComPtr<IVuFrame>> out;
  for (ElementCore* core : FrameRegistry()) {
    ComPtr<IVuFrame> frame;
    if (!core->IsClosed() && SUCCEEDED(core->Own()->QueryInterface(IVuFrame::iid, frame.put_void())) && frame)
      out.push_back(frame);
  }
  return out;
}

// Each kind is registered under its interface's id, with the same name its constructor gives the
// element.
void RegisterFormKinds() {
  RegisterElementKind(IVuFrame::iid, "Frame", FactoryOf<CVuFrame, IVuFrame>());
  RegisterElementKind(IVuLabel::iid, "Label", FactoryOf<CVuLabel, IVuLabel>());
  RegisterElementKind(IVuEditCtrl::iid, "EditCtrl", FactoryOf<CVuEditCtrl, IVuEditCtrl>());
  RegisterElementKind(IVuListCtrl::iid, "ListCtrl", FactoryOf<CVuListCtrl, IVuListCtrl>());
  RegisterElementKind(IVuListItem::iid, "ListItem", FactoryOf<CVuListItem, IVuListItem>());
  RegisterElementKind(IVuComboBox::iid, "ComboBox", FactoryOf<CVuComboBox, IVuComboBox>());
  RegisterElementKind(IVuCheckButton::iid, "CheckButton", FactoryOf<CVuCheckButton, IVuCheckButton>());
  RegisterElementKind(IVuRadioGroup::iid, "RadioGroup", FactoryOf<CVuRadioGroup, IVuRadioGroup>());
  RegisterElementKind(IVuHeadImage::iid, "HeadImage", FactoryOf<CVuHeadImage, IVuHeadImage>());
}

}  // namespace kw::vu

BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM) {
  kw::vu::ElementCore* core = kw::vu::OpenFrame(window);
  if (!core) return FALSE;
  // Only the close command has an effect. Any other message to an open frame is dropped but still
  // reported as posted.
  if (message != kw::vu::kSysCommand || wParam != kw::vu::kScClose) return TRUE;
  kw::ComPtr<IVuFrame> frame;
  core->Own()->QueryInterface(IVuFrame::iid, frame.put_void());
  // The task holds a reference, so the frame object outlives the wait, but it may have been closed
  // meanwhile and is checked again before the event is raised.
  kw::PostTask([frame] {
    kw::vu::ElementCore* c = kw::vu::CoreOf(frame.get());
    if (!c || c->IsClosed()) return;
    kw::ComPtr<IKwData> request = kw::MakeRecord({{u"bExitProgram", false}, {u"bCancelClose", false}});
    c->RaiseEvent(kw::vu::kEventCloseRequest, request.get());
    // Stays FALSE if the value cannot be read, so the frame closes unless a listener has set
    // bCancelClose in the record.
    BOOL cancel = FALSE;
    request->GetBool(u"bCancelClose", &cancel);
    if (!cancel) frame->Destroy();
  });
  return TRUE;
}

namespace {
std::vector<int>& KeysDown() {
  static auto* keys = new std::vector<int>();
  return *keys;
}
// Runs during static initialisation; the comma expression exists only to make the hook's
// registration part of a variable's initialiser. A reset then releases all held keys.
const bool keysReset = (kw::RegisterResetHook([] { KeysDown().clear(); }), true);
}  // namespace

void kw::vu::SetKeyDown(int virtualKey, bool down) {
  auto& keys = KeysDown();
  // Removing the key first keeps it in the list at most once, so a single release is enough even
  // after several presses in a row.
  keys.erase(std::remove(keys.begin(), keys.end(), virtualKey), keys.end());
  if (down) keys.push_back(virtualKey);
}

SHORT GetKeyState(int virtualKey) {
  const auto& keys = KeysDown();
  // The high bit means the key is down, which makes the SHORT negative. The low bit, the toggle
  // state of keys such as Caps Lock, is not set here.
  return std::find(keys.begin(), keys.end(), virtualKey) != keys.end() ? static_cast<SHORT>(0x8000) : 0;
}

UINT MapVirtualKeyW(UINT code, UINT mapType) {
  // Type 2 asks for the character of a virtual key; other translations give 0.
  if (mapType != 2) return 0;
  if ((code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z')) return code;
  // The number pad's digits: 0x65 becomes '0' + 5, that is '5'. Digits and letters above need no
  // change since their key codes equal their character codes.
  if (code >= 0x60 && code <= 0x69) return '0' + (code - 0x60);
  if (code == 0x20) return ' ';
  return 0;
}

// Does the same as the frame's own ShowWindow, but from a handle. The result says only whether the
// handle belongs to an open frame, not whether it was visible before.
BOOL ShowWindow(HWND window, int command) {
  kw::vu::ElementCore* core = kw::vu::OpenFrame(window);
  if (!core) return FALSE;
  kw::vu::ApplyShowCommand(*core, command);
  return TRUE;
}
