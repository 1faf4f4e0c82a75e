// A fixture for stand-in data tests: each test starts on a fresh platform and must leave no BSTR
// and no record, list or buffer behind.
#pragma once

#include <gtest/gtest.h>

#include "kw/com/Bstr.h"
#include "kw/com/ComObject.h"
#include "kw/plinth/Platform.h"

namespace testsupport {

class NoLeakTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kw::ResetPlatform();
    bstrs_ = kw::LiveBstrCount();
    objects_ = kw::LiveHostObjectCount();
  }
  void TearDown() override {
    EXPECT_EQ(kw::LiveBstrCount(), bstrs_) << "BSTR leaked";
    EXPECT_EQ(kw::LiveHostObjectCount(), objects_) << "object leaked";
  }

 private:
  long bstrs_ = 0;
  long objects_ = 0;
};

}  // namespace testsupport
