// The module's own masking of log lines: the sign, the client key and every key query value, with
// nothing registered with the platform (its log keeps what it is given).
#include <gtest/gtest.h>

#include <string>

#include "Frame/LogMask.h"
#include "kw/basalt/World.h"
#include "kw/plinth/Platform.h"
#include "kw/plinth/Secrets.h"
#include "kw/plinth/TextConvert.h"

namespace {

class LogMask : public testing::Test {
 protected:
  void SetUp() override {
    kw::ResetPlatform();
    ASSERT_TRUE(kw::WorldBuilder().Account(10001, u"Me").Keys(u"SIGN0123456789", u"CLIENT0123456789").Install());
    // The world registers its keys with the platform; the module must not lean on that.
    kw::ClearSecrets();
  }
  void TearDown() override { kw::ResetPlatform(); }
  static std::string Masked(const char* text) {
    return Util::Convert::WSToUtf8(MaskSecretsForLog(Util::Convert::Utf8ToWS(text).View()).View());
  }
};

TEST_F(LogMask, SecretsAndKeyValuesBecomeStars) {
  struct Row {
    const char* in;
    const char* out;
  };
  const Row rows[] = {
      {"https://h/p?a=1&sign=SIGN0123456789&b=2", "https://h/p?a=1&sign=***&b=2"},
      {"cookie CLIENT0123456789 set", "cookie *** set"},
      {"SIGN0123456789SIGN0123456789", "******"},
      {"https://h/p?key=abc&x=1", "https://h/p?key=***&x=1"},
      {"https://h/p?KEY=abc#top", "https://h/p?KEY=***#top"},
      {"https://h/p?Key=abc def", "https://h/p?Key=*** def"},
      {"clientkey=abc;clientuin=1", "clientkey=***;clientuin=1"},
      {"{\"u\":\"https://h/?clientkey=abc\"}", "{\"u\":\"https://h/?clientkey=***\"}"},
      {"monkey=abc&donkey_key=x", "monkey=abc&donkey_key=x"},
      {"a=1&key=", "a=1&key="},
      {"key=***", "key=***"},
      {"no secret here", "no secret here"},
      // Names next to each other, and "=" that belongs to no name.
      {"key==x&key=a=b", "key=***&key=***"},
      {"key=key=abc", "key=***"},
      {"key=&key=v", "key=&key=***"},
      {"x=1 key=v=w clientkey=c&Xkey=d", "x=1 key=*** clientkey=***&Xkey=d"},
      {"=key=v", "=key=***"},
      {"ke=y=key", "ke=y=key"},
  };
  for (const Row& r : rows) EXPECT_EQ(Masked(r.in), r.out) << r.in;
}

// A key item at every place of a long text, and texts with many "=" before it.
TEST_F(LogMask, AKeyValueIsMaskedWhereverItStands) {
  for (size_t before = 0; before <= 40; ++before) {
    const std::string head(before, 'x');
    EXPECT_EQ(Masked((head + "&key=abc&y=1").c_str()), head + "&key=***&y=1") << before;
    const std::string equals = std::string(before, '=');
    EXPECT_EQ(Masked((equals + " key=abc").c_str()), equals + " key=***") << before;
  }
}

TEST_F(LogMask, NobodyLoggedInMasksOnlyKeyValues) {
  kw::ResetPlatform();
  EXPECT_EQ(Masked("SIGN0123456789&key=abc"), "SIGN0123456789&key=***");
}

}  // namespace
