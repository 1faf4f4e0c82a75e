// DllMain and the module's identity.
#include <gtest/gtest.h>

#include "Frame/DllExports.h"
#include "Frame/Module.h"

namespace {

// Drives DllMain directly through a forced initialisation failure, a successful attach and the
// remaining notifications, then checks the GUID, resource instance and file path that the module
// singleton reports.
TEST(ModuleTest, DllMainRefusesAttachWhenInitialisationFails) {
  CTesselModule::FailNextInitForTest(true);
  EXPECT_EQ(DllMain(nullptr, DLL_PROCESS_ATTACH, nullptr), FALSE);
  // The forced failure is spent by one attach, so the same call now succeeds.
  EXPECT_EQ(DllMain(nullptr, DLL_PROCESS_ATTACH, nullptr), TRUE);
  EXPECT_TRUE(CTesselModule::Get().IsInitialized());
  for (DWORD reason : {DLL_THREAD_ATTACH, DLL_THREAD_DETACH, DLL_PROCESS_DETACH})
    EXPECT_EQ(DllMain(nullptr, reason, nullptr), TRUE) << reason;
}

TEST(ModuleTest, Identity) {
  EXPECT_EQ(kw::GuidToString(CTesselModule::Get().GetModuleGuid()), "{88910FA3-5B9F-4271-93CA-2A8975720766}");
  EXPECT_NE(CTesselModule::Get().GetResourceInstance(), nullptr);
  EXPECT_EQ(CTesselModule::Get().GetModuleFileName().front(), u'/');
}

}  // namespace
