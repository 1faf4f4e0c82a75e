/*
 * Checks that registered secrets and the values of key items in a URL come out as ***, both from
 * MaskSecrets itself and in journal lines. Registered secrets and journal lines outlive a single
 * call, so the fixture resets the platform before and after each test.
 */
#include <gtest/gtest.h>

#include "kw/plinth/Journal.h"
#include "kw/plinth/Platform.h"
#include "kw/plinth/Secrets.h"

namespace {

class Secrets : public ::testing::Test {
 protected:
  void SetUp() override { kw::ResetPlatform(); }
  void TearDown() override { kw::ResetPlatform(); }
};

TEST_F(Secrets, MasksRegisteredValuesAndKeyQueryItems) {
  kw::RegisterSecret(u"SIGNKEY-0123456789");
  kw::RegisterSecret("ab");  // too short to mask safely: ignored
  // A masked value ends at & or #, and what follows is kept. The item name counts as a whole:
  // clientkey is masked, monkey is not. An empty value gets no stars.
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"plain text", "plain text"},
      {"sign=SIGNKEY-0123456789 end", "sign=*** end"},
      {"http://h/p?uin=5&KEY=deadbeef&x=1", "http://h/p?uin=5&KEY=***&x=1"},
      {"http://h/p?clientkey=abc#frag", "http://h/p?clientkey=***#frag"},
      {"http://h/p?key=v", "http://h/p?key=***"},
      {"monkey=banana", "monkey=banana"},
      {"KEY=", "KEY="},
      {"about ab and abc", "about ab and abc"},
  };
  for (const auto& c : cases) EXPECT_EQ(kw::MaskSecrets(std::string_view(c.in)), c.out) << c.in;
  // The é does not end the value, so the mask covers it too.
  EXPECT_EQ(kw::MaskSecrets(std::u16string_view(u"\u4e2d KEY=1\u00e9")), u"\u4e2d KEY=***");
}

TEST_F(Secrets, JournalLinesAreMaskedAndResetClearsThem) {
  kw::RegisterSecret("client-secret-value");
  kw::JournalAppend("http.start", "http://h/a?k=client-secret-value");
  ASSERT_EQ(kw::JournalLines().size(), 1u);
  EXPECT_EQ(kw::JournalLines()[0], "http.start http://h/a?k=***");
  EXPECT_EQ(kw::JournalLines("http.start"), std::vector<std::string>{"http://h/a?k=***"});
  kw::ResetPlatform();
  EXPECT_TRUE(kw::JournalLines().empty());
  kw::JournalAppend("x", "client-secret-value");
  EXPECT_EQ(kw::JournalLines()[0], "x client-secret-value") << "secrets are forgotten at reset";
}

}  // namespace
