// The head grid: cell positions, the limit, the height, clearing, and clicks reaching the sink.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CustomGroupHead/CustomGroupHeadContainer.h"
#include "CustomGroupHead/GroupHeadRecord.h"
#include "Frame/Module.h"
#include "kw/com/ComObject.h"
#include "kw/plinth/Platform.h"
#include "kw/plinth/TextConvert.h"
#include "kw/vu/UtilVu.h"
#include "kw/vu/VuElementImpl.h"

namespace {

// Stands in for the window logic behind the grid. Only the click is recorded; the other methods
// just satisfy the interface and report that they are not implemented.
class ClickSink : public kw::HostObject<ICustomGroupHeadWndLogic> {
 public:
  std::vector<std::string> clicked;
  HRESULT Show(DWORD, ICustomGroupHeadWndMgr*) override { return E_NOTIMPL; }
  HRESULT GetWindow(IVuFrame**) override { return E_NOTIMPL; }
  HRESULT Activate(IVuFrame*) override { return E_NOTIMPL; }
  HRESULT Close(DWORD*) override { return E_NOTIMPL; }
  HRESULT SetWaiting(BOOL) override { return E_NOTIMPL; }
  HRESULT OnGroupEvent(DWORD, DWORD) override { return E_NOTIMPL; }
  HRESULT OnHeadClicked(IKwData* head) override {
    clicked.push_back(Util::Convert::WSToUtf8(Util::Data::GetKwDataStr(head, u"strImageFilePath")));
    return S_OK;
  }
};

// The number ends up in the image path, which is how the tests tell the buttons and clicks apart.
// No file is created for it.
kw::ComPtr<IKwData> LocalHead(int n) {
  kw::ComPtr<IKwData> record;
  Util::Data::CreateKwData(record.put());
  GroupHeadRecord(record.get()).SetLocalHead(CKwStringW(Util::Convert::Utf8ToWS(("GlobalSysTemp:h" + std::to_string(n) + ".bmp").c_str())));
  return record;
}

class HeadContainerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kw::ResetPlatform();
    ASSERT_TRUE(SUCCEEDED(Util::Vu::CreateObject(IVuElement::iid, IVuElement::iid, root.put())));
    root->Create(nullptr, 0);
    ASSERT_TRUE(SUCCEEDED(kw::CreateInstance<CCustomGroupHeadContainer>(nullptr, ICustomGroupHeadContainer::iid, grid.put_void())));
    ASSERT_EQ(grid->Create(root.get(), 0), S_OK);
    sink = kw::MakeObject<ClickSink>();
  }
  // The grid is closed before the parent it was created in, and both before the platform is reset.
  // The checks for null matter when SetUp stopped at a failed assertion.
  void TearDown() override {
    if (grid) grid->Close();
    grid = nullptr;
    if (root) root->Close();
    root = nullptr;
    sink = nullptr;
    kw::ResetPlatform();
  }

  // The default limit is the largest DWORD, which none of these tests comes near.
  void Fill(long width, int heads, DWORD max = 0xFFFFFFFF) {
    // The width has to be known before heads are added, since it decides where a row wraps. The
    // height of 0 is replaced as the grid fills.
    grid->SetSize(SIZE{static_cast<LONG>(width), 0});
    grid->SetSink(sink.get(), max);
    kw::ComPtr<IKwArray> list;
    Util::Data::CreateKwArray(list.put());
    // Counts from 1, so the first button shows h1 and the button at index 1 shows h2.
    for (int i = 1; i <= heads; ++i) list->AppendData(LocalHead(i).get());
    grid->AddHeads(list.get());
  }
  std::vector<kw::ComPtr<IVuElement>> Buttons() {
    std::vector<kw::ComPtr<IVuElement>> out;
    long count = 0;
    grid->GetChildCount(&count);
    for (long i = 0; i < count; ++i) {
      kw::ComPtr<IVuElement> child;
      grid->GetChildAt(i, child.put());
      out.push_back(child);
    }
    return out;
  }
  std::vector<std::string> Positions() {
    std::vector<std::string> out;
    // A button without a position gives "?", which no expected cell equals.
    for (const auto& b : Buttons()) out.push_back(kw::vu::CoreOf(b.get())->Prop("pos").value_or("?"));
    return out;
  }
  LONG Height() {
    SIZE size{};
    grid->GetSize(&size);
    return size.cy;
  }

  kw::ComPtr<IVuElement> root;
  kw::ComPtr<ICustomGroupHeadContainer> grid;
  kw::ComPtr<ClickSink> sink;
};

// The first cell starts at 6 and each next one 57 further on: 51 of width and a gap of 6. In a
// width of 400 the seventh ends at 348 + 51 = 399 and fits, while an eighth would end at 456 and
// wraps. Rows follow each other at 51 without a gap. In widths of 50 and 0 even one cell is too
// wide, yet the first of a row is placed all the same, so each head gets a row.
TEST(HeadCellTest, CellsWrapOnlyAfterTheFirstOfARow) {
  struct Row {
    long width;
    int heads;
    std::vector<std::string> cells;
  };
  for (const Row& row : {Row{400, 8, {"6,0", "63,0", "120,0", "177,0", "234,0", "291,0", "348,0", "6,51"}},
                         Row{57, 3, {"6,0", "6,51", "6,102"}}, Row{50, 2, {"6,0", "6,51"}}, Row{0, 2, {"6,0", "6,51"}},
                         Row{120, 3, {"6,0", "63,0", "6,51"}}}) {
    // Both are updated by each call and carry the place reached from one head to the next, so they
    // live outside the loop.
    int column = 0, rowIndex = 0;
    std::vector<std::string> cells;
    for (int i = 0; i < row.heads; ++i) {
      const HeadCell c = NextHeadCell(row.width, 51, 51, column, rowIndex);
      cells.push_back(std::to_string(c.x) + "," + std::to_string(c.y));
    }
    EXPECT_EQ(cells, row.cells) << row.width;
  }
}

TEST_F(HeadContainerTest, GridLayoutAndHeight) {
  EXPECT_EQ(kw::vu::CoreOf(grid.get())->Prop("anchor"), "\"TOPLEFT,RIGHT\"");
  Fill(400, 8);
  EXPECT_EQ(Positions(), (std::vector<std::string>{"6,0", "63,0", "120,0", "177,0", "234,0", "291,0", "348,0", "6,51"}));
  // Eight heads take two rows of 51, and the desired size below has to report the same height.
  EXPECT_EQ(Height(), 102);
  SIZE desired{};
  kw::ComPtr<IVuDesiredSize> sizer;
  ASSERT_TRUE(SUCCEEDED(grid->QueryInterface(IVuDesiredSize::iid, sizer.put_void())));
  sizer->GetDesiredSize(0, 0, &desired);
  EXPECT_EQ(desired.cx, 400);
  EXPECT_EQ(desired.cy, 102);
  const auto first = Buttons().front();
  auto* core = kw::vu::CoreOf(first.get());
  EXPECT_EQ(core->KindName(), "HeadButton");
  EXPECT_EQ(core->Prop("image"), "\"GlobalSysTemp:h1.bmp\"");  // shown even though the file is missing
  EXPECT_EQ(core->Prop("size"), "51x51");
  EXPECT_EQ(core->Prop("decoration"), "0x50");
  EXPECT_EQ(core->Prop("headFrame"), "1");
}

TEST_F(HeadContainerTest, TheLimitRefusesFurtherHeads) {
  Fill(400, 7, 7);
  DWORD count = 0;
  grid->GetCount(&count);
  EXPECT_EQ(count, 7u);
  // The refused head must leave no trace: neither the count nor the number of child buttons may
  // change.
  EXPECT_EQ(grid->AddHead(LocalHead(8).get()), E_FAIL);
  grid->GetCount(&count);
  EXPECT_EQ(count, 7u);
  EXPECT_EQ(Buttons().size(), 7u);
}

TEST_F(HeadContainerTest, ClearEmptiesTheGridForANewFill) {
  Fill(400, 8);
  ASSERT_EQ(grid->Clear(), S_OK);
  EXPECT_TRUE(Buttons().empty());
  // Starts at a value other than 0, so the check cannot pass without GetCount writing to it.
  DWORD count = 9;
  grid->GetCount(&count);
  EXPECT_EQ(count, 0u);
  grid->UpdateHeight();
  // An empty grid keeps the height of one row and does not collapse to 0.
  EXPECT_EQ(Height(), 51);
  grid->AddHead(LocalHead(1).get());
  // Clear also has to reset the column and row reached. With them left over from eight heads, this
  // one would land behind the last cell at 6,51.
  EXPECT_EQ(Positions(), std::vector<std::string>{"6,0"});
}

TEST_F(HeadContainerTest, ClickHandsTheButtonsRecordToTheSink) {
  Fill(400, 2);
  grid->AddHead(nullptr);  // a button without a record
  const auto buttons = Buttons();
  ASSERT_EQ(buttons.size(), 3u);
  kw::vu::CoreOf(buttons[1].get())->RaiseEvent(kHeadButtonClickEvent, nullptr);
  kw::vu::CoreOf(buttons[1].get())->RaiseEvent(0x1003, nullptr);  // not a head click
  kw::vu::CoreOf(buttons[2].get())->RaiseEvent(kHeadButtonClickEvent, nullptr);
  // One entry from three events: the other event code is ignored, and the button without a record
  // adds nothing to the list.
  EXPECT_EQ(sink->clicked, std::vector<std::string>{"GlobalSysTemp:h2.bmp"});
}

}  // namespace
