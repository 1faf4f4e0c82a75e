/*
 * Checks the angle-bracket helper and the two scope guards that write one performance record when
 * they are built and another when they are destroyed. The scope tests open a guard in an inner
 * block, let the block close, and then read the records back from kw::Perfs(). That record list is
 * shared, so the fixture resets the platform around each test; the expected counts, positions and
 * handles depend on starting from nothing.
 */
#include <gtest/gtest.h>

#include "Frame/PerfScope.h"
#include "kw/plinth/Perf.h"
#include "kw/plinth/Platform.h"

namespace {

class PerfScope : public testing::Test {
 protected:
  void SetUp() override { kw::ResetPlatform(); }
  void TearDown() override { kw::ResetPlatform(); }
};

// A null pointer counts as empty text and gives the bare brackets.
TEST_F(PerfScope, WrapsInAngleBrackets) {
  EXPECT_EQ(WrapInAngleBrackets(u""), u"<>");
  EXPECT_EQ(WrapInAngleBrackets(nullptr), u"<>");
  EXPECT_EQ(WrapInAngleBrackets(u"Addr-0x1f"), u"<Addr-0x1f>");
}

TEST_F(PerfScope, RecordScopeBracketsItsSection) {
  const CKwStringW name = CKwStringW(u"*.ExtPt-CallExten") + WrapInAngleBrackets(u"OnReport(bsReport)");
  {
    CPerfRecordScope scope(u"Frame/Ext.cpp", 40, 2, u"CExt::Call", name);
    // The constructor has already written the Begin record here, while End waits for the closing
    // brace.
    EXPECT_EQ(kw::Perfs().Size(), 1u);
  }
  const auto entries = kw::Perfs().Entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, u"*.ExtPt-CallExten<OnReport(bsReport)>.Begin");
  EXPECT_EQ(entries[1].name, u"*.ExtPt-CallExten<OnReport(bsReport)>.End");
  // Both records must carry the same call site; only the suffix of the name differs.
  for (const auto& e : entries) {
    EXPECT_EQ(e.kind, kw::PerfKind::Point);
    EXPECT_EQ(e.file, u"Frame/Ext.cpp");
    EXPECT_EQ(e.line, 40);
    EXPECT_EQ(e.level, 2);
    EXPECT_EQ(e.function, u"CExt::Call");
  }
}

TEST_F(PerfScope, TransactionEndCarriesBeginHandleAndThreshold) {
  Util::Perf::RecordTransBegin(u"x", 1, 1, u"x", u"earlier.Begin");  // so the handle is not 1 by chance
  {
    // The function text is built at run time and gone before the scope ends.
    CPerfTransScope scope(u"Kernel/Include/ICSReceiver", 88, 2,
                          (CKwStringW(u"CKwDataRouteFilterExt<class ") + u"CGroupSpaceMsgMgr" + u">::OnRouteData"),
                          u"*.COMSINK-OnRouteData<Addr-0x1234>", u"", 50);
  }
  const auto begin = kw::Perfs().Find(u"*.COMSINK-OnRouteData<Addr-0x1234>.Begin");
  const auto end = kw::Perfs().Find(u"*.COMSINK-OnRouteData<Addr-0x1234>.End");
  ASSERT_TRUE(begin);
  ASSERT_TRUE(end);
  EXPECT_EQ(begin->kind, kw::PerfKind::Begin);
  EXPECT_EQ(end->kind, kw::PerfKind::End);
  EXPECT_EQ(begin->handle, 2);
  EXPECT_EQ(end->handle, begin->handle);
  // The threshold given to the constructor, 50, is looked for on the End record.
  EXPECT_EQ(end->threshold, 50);
  EXPECT_EQ(end->level, 2);
  EXPECT_EQ(end->line, 88);
  EXPECT_EQ(end->file, u"Kernel/Include/ICSReceiver");
  EXPECT_EQ(end->function, u"CKwDataRouteFilterExt<class CGroupSpaceMsgMgr>::OnRouteData");
}

TEST_F(PerfScope, NestedTransactionsPairByHandle) {
  {
    CPerfTransScope outer(u"f", 1, 2, u"fn", u"outer", u"", 50);
    CPerfTransScope inner(u"f", 2, 2, u"fn", u"inner", u"", 50);
    EXPECT_NE(outer.GetHandle(), inner.GetHandle());
  }
  const auto entries = kw::Perfs().Entries();
  // The order is outer.Begin, inner.Begin, inner.End, outer.End, so entries 1 and 2 pair up, as do
  // 0 and 3.
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[2].name, u"inner.End");  // the inner scope dies first
  EXPECT_EQ(entries[2].handle, entries[1].handle);
  EXPECT_EQ(entries[3].name, u"outer.End");
  EXPECT_EQ(entries[3].handle, entries[0].handle);
}

}  // namespace
