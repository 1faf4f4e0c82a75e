// CBufferPtr: copies what it is given, never shares it, and releases what it holds.
#include <gtest/gtest.h>

#include <string>

#include "Frame/BufferPtr.h"
#include "kw/com/ComObject.h"
#include "kw/plinth/Platform.h"

namespace {

// The size comes from the view and not from a terminator, so bytes after a zero get into the
// buffer.
kw::ComPtr<IKwBuffer> Buffer(std::string_view bytes) {
  kw::ComPtr<IKwBuffer> b;
  EXPECT_TRUE(Util::Data::CreateKwBuffer(b.put()));
  b->SetData(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size()));
  return b;
}

// Uses the stored length for the same reason; reading up to the first zero would cut "ab\0c" to
// "ab".
std::string Text(const CBufferPtr& p) {
  const CKwStringA a = p.ToStringA();
  return std::string(a.GetString(), static_cast<size_t>(a.GetLength()));
}

// Fixture that compares the number of live host objects before and after each test. The locals of
// a test are destroyed before TearDown runs, so a buffer that is still alive there was not
// released.
class BufferPtr : public ::testing::Test {
 protected:
  void SetUp() override {
    kw::ResetPlatform();
    // Taken after the reset, so that objects left from earlier do not count.
    live_ = kw::LiveHostObjectCount();
  }
  void TearDown() override {
    // Has to come before the reset, which could otherwise hide a buffer that was not released.
    EXPECT_EQ(kw::LiveHostObjectCount(), live_) << "every buffer is released";
    kw::ResetPlatform();
  }
  long live_ = 0;
};

TEST_F(BufferPtr, EmptyPointerAnswersNothing) {
  CBufferPtr p;
  EXPECT_TRUE(p.IsNull());
  EXPECT_EQ(p.GetSize(), 0u);
  EXPECT_EQ(Text(p), "");
  CBufferPtr fromNull(nullptr);
  EXPECT_TRUE(fromNull.IsNull());
}

TEST_F(BufferPtr, ConstructionCopiesAndNeverShares) {
  // The explicit length 4 is needed: a view made from the bare literal would end at the zero and
  // hold 2 bytes.
  auto source = Buffer(std::string_view("ab\0c", 4));
  CBufferPtr p(source.get());
  ASSERT_FALSE(p.IsNull());
  EXPECT_NE(p.Get(), source.get());
  EXPECT_EQ(p.GetSize(), 4u);
  EXPECT_EQ(Text(p), std::string("ab\0c", 4)) << "bytes after a zero are kept";
  source->SetData(reinterpret_cast<const BYTE*>("zz"), 2);
  EXPECT_EQ(Text(p), std::string("ab\0c", 4)) << "a later change of the source does not reach the copy";
}

TEST_F(BufferPtr, CopyMakesABufferOfItsOwn) {
  auto source = Buffer("xyz");
  CBufferPtr a(source.get());
  CBufferPtr b(a);
  EXPECT_NE(b.Get(), a.Get());
  EXPECT_EQ(Text(b), "xyz");
  // Changes the original after the copy; a shared buffer would make b read "1" as well.
  a.SetData(reinterpret_cast<const BYTE*>("1"), 1);
  EXPECT_EQ(Text(b), "xyz");

  CBufferPtr c;
  c = a;
  EXPECT_NE(c.Get(), a.Get());
  EXPECT_EQ(Text(c), "1");
  CBufferPtr empty;
  // c holds a buffer at this point, so the null result shows a release and not just an empty
  // start.
  c = empty;
  EXPECT_TRUE(c.IsNull()) << "assigning an empty pointer releases";
}

TEST_F(BufferPtr, AssignmentKeepsItsBufferAndCopiesIntoIt) {
  CBufferPtr p;
  auto first = Buffer("first");
  p = first.get();
  // Remembered as a bare address for the identity check below; it takes no reference.
  IKwBuffer* held = p.Get();
  ASSERT_NE(held, nullptr);
  EXPECT_NE(held, first.get());
  auto second = Buffer("second!");
  // The new text is longer, 7 bytes after 5, so the held buffer also has to take a larger content.
  p = second.get();
  EXPECT_EQ(p.Get(), held) << "the held buffer receives the copy";
  EXPECT_EQ(Text(p), "second!");
}

TEST_F(BufferPtr, SelfAssignmentLeavesItUnchanged) {
  auto source = Buffer("same");
  CBufferPtr p(source.get());
  IKwBuffer* held = p.Get();
  // Source and target are the same buffer here. Releasing or emptying the target before the copy
  // would destroy the source.
  p = p.Get();
  EXPECT_EQ(p.Get(), held);
  EXPECT_EQ(Text(p), "same");
  CBufferPtr& alias = p;
  // The same case through the assignment from another CBufferPtr, while the line above took the
  // one from a buffer pointer.
  p = alias;
  EXPECT_EQ(p.Get(), held);
  EXPECT_EQ(Text(p), "same");
}

TEST_F(BufferPtr, NullAssignmentAndResetRelease) {
  // The count is compared within the test, so a release shows at the very step that causes it and
  // not first in TearDown.
  const long before = kw::LiveHostObjectCount();
  CBufferPtr p;
  ASSERT_TRUE(p.SetData(reinterpret_cast<const BYTE*>("abc"), 3));
  EXPECT_EQ(kw::LiveHostObjectCount(), before + 1) << "SetData makes the buffer";
  EXPECT_EQ(p.GetSize(), 3u);
  p = nullptr;
  EXPECT_TRUE(p.IsNull());
  EXPECT_EQ(kw::LiveHostObjectCount(), before);
  EXPECT_EQ(p.GetSize(), 0u);

  // Fills the pointer again after the null assignment, which shows that it stays usable, and gives
  // Reset something to release.
  p.SetData(reinterpret_cast<const BYTE*>("abc"), 3);
  p.Reset();
  EXPECT_TRUE(p.IsNull());
  EXPECT_EQ(kw::LiveHostObjectCount(), before);
}

TEST_F(BufferPtr, MoveTakesTheBuffer) {
  CBufferPtr a;
  a.SetData(reinterpret_cast<const BYTE*>("m"), 1);
  IKwBuffer* held = a.Get();
  CBufferPtr b(std::move(a));
  // The same address means the buffer itself changed hands; a copy would have made a new one.
  EXPECT_EQ(b.Get(), held);
  EXPECT_EQ(Text(b), "m");
}

}  // namespace
