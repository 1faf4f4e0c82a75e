// Window frames built from markup: a frame element comes back as a frame with one reference; an
// element that is no frame, a missing element or no core give E_FAIL and nothing.
#include <gtest/gtest.h>

#include "CustomGroupHead/VuFrameByDuml.h"
#include "Frame/PathKeys.h"
#include "Frame/PlatformCore.h"
#include "kw/core/HostCore.h"
#include "kw/plinth/Platform.h"
#include "kw/vu/VuHost.h"
#include "kw/vu/VuWindows.h"

namespace {

// The part before the bar names the markup file, the part after it the element. The string is
// returned by value, so the pointer from GetString is valid only within the calling expression.
CKwStringW Path(const char16_t* element) {
  return PathKeyPlatformDuml() + u"GroupConfig\\GroupConfigFrame.xml|" + element;
}

class VuFrameByDumlTest : public ::testing::Test {
 protected:
  void SetUp() override { kw::ResetPlatform(); }
  void TearDown() override { kw::ResetPlatform(); }
};

TEST_F(VuFrameByDumlTest, AFrameElementComesBackAsAFrame) {
  kw::ComPtr<IVuFrame> frame;
  ASSERT_EQ(CreateVuFrameByDumlEx(Path(u"Wnd_GroupConfig").GetString(), frame.put(), nullptr, nullptr), S_OK);
  ASSERT_TRUE(frame);
  EXPECT_EQ(kw::vu::OpenFrames().size(), 1u);
  frame->Destroy();
}

TEST_F(VuFrameByDumlTest, NoFrameNoElementOrNoCoreGiveNothing) {
  struct Row {
    const char16_t* element;
    bool core;
  } rows[] = {{u"frm_Card", true}, {u"NoSuchElement", true}, {u"Wnd_GroupConfig", false}};
  for (const Row& r : rows) {
    kw::SetCoreAvailable(r.core);
    // The pointer starts as a non-null dummy, so the null check below proves that a failed call
    // clears it.
    IVuFrame* out = reinterpret_cast<IVuFrame*>(0x1);
    EXPECT_EQ(CreateVuFrameByDumlEx(Path(r.element).GetString(), &out, nullptr, nullptr), E_FAIL);
    EXPECT_EQ(out, nullptr);
    EXPECT_TRUE(kw::vu::OpenFrames().empty());
  }
  // The last row left the core switched off. It must be back here, so that E_POINTER can only come
  // from the null out pointer.
  kw::SetCoreAvailable(true);
  EXPECT_EQ(CreateVuFrameObject(Path(u"Wnd_GroupConfig").GetString(), nullptr, nullptr, nullptr), E_POINTER);
}

TEST_F(VuFrameByDumlTest, AGivenCoreServesWithoutThePlatformCore) {
  kw::ComPtr<IKwCore> core;
  // The core has to be fetched while the platform still gives one out. Passed as the last
  // argument, it then replaces the lookup that fails in the test above.
  ASSERT_TRUE(Util::Core::GetPlatformCore(core.put()));
  ASSERT_TRUE(core);
  kw::SetCoreAvailable(false);
  kw::ComPtr<IVuFrame> frame;
  EXPECT_EQ(CreateVuFrameByDumlEx(Path(u"Wnd_GroupConfig").GetString(), frame.put(), nullptr, core.get()), S_OK);
  ASSERT_TRUE(frame);
  EXPECT_EQ(kw::vu::OpenFrames().size(), 1u);
  frame->Destroy();
  kw::SetCoreAvailable(true);
}

}  // namespace
