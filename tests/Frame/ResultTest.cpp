// The result macros: what they return, what they report and where, and the typed service look-up.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Frame/PlatformServices.h"
#include "Frame/Result.h"
#include "kw/com/ComObject.h"
#include "kw/core/HostCore.h"
#include "kw/plinth/Platform.h"

namespace {

// The texts are held as strings of its own, so a record can be read long after the failing call
// has returned.
struct Reported {
  HRESULT hr;
  std::string expression;
  std::string file;
  unsigned line;
  std::string function;
};
// Record receives only the failure, so the list it fills has to be reachable without the fixture.
// SetUp empties it, and a test that makes several calls clears it between them to count from zero.
std::vector<Reported>& Reports() {
  static std::vector<Reported> reports;
  return reports;
}
void Record(const ResultFailure& f) {
  Reports().push_back(
      {f.hr, f.expression, f.where.file_name(), static_cast<unsigned>(f.where.line()), f.where.function_name()});
}

class ResultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Reports().clear();
    // The observer is process-wide. The previous one is kept so that TearDown can put it back;
    // otherwise Record would go on collecting for other tests.
    previous_ = SetResultFailureObserver(&Record);
    // A value inherited from the environment of the test run would make reports go to standard
    // error and break the check for silence.
    unsetenv("TESSEL_LOG");
  }
  void TearDown() override {
    SetResultFailureObserver(previous_);
    unsetenv("TESSEL_LOG");
  }
  ResultFailureObserver previous_ = nullptr;
};

int g_calls = 0;
// The counter shows how often a macro evaluates its argument. A macro that repeated the
// expression, once to test it and once to return it, would leave 2 here.
HRESULT Counted(HRESULT hr) {
  ++g_calls;
  return hr;
}

unsigned g_failLine = 0;
HRESULT ReturnIfFailed(HRESULT hr, bool* reachedEnd) {
  *reachedEnd = false;
  // __LINE__ + 1 is the line of the macro just below, so the two lines must stay next to each
  // other. The tests compare this number with the one in the report.
  g_failLine = __LINE__ + 1;
  RETURN_IF_FAILED(Counted(hr));
  *reachedEnd = true;
  return S_OK;
}

HRESULT ReturnHrIfFailed(HRESULT hr) {
  RETURN_HR_IF_FAILED(E_FAIL, Counted(hr));
  return S_OK;
}

HRESULT ReturnHrIf(HRESULT hr, bool cond) {
  RETURN_HR_IF(hr, cond);
  return S_OK;
}

HRESULT ReturnHrIfNull(const int* p) {
  RETURN_HR_IF_NULL(E_POINTER, p);
  return S_OK;
}

TEST_F(ResultTest, ReturnIfFailedReturnsTheExpressionsOwnCodeOnceEvaluated) {
  // S_FALSE is a success code, so the macro lets it pass: the function runs to its end and returns
  // its own S_OK, not S_FALSE, with no report.
  struct Case {
    HRESULT hr;
    HRESULT returned;
    bool reachedEnd;
    size_t reports;
  } const cases[] = {
      {E_ACCESSDENIED, E_ACCESSDENIED, false, 1},
      {E_INVALIDARG, E_INVALIDARG, false, 1},
      {S_FALSE, S_OK, true, 0},
      {S_OK, S_OK, true, 0},
  };
  for (const Case& c : cases) {
    Reports().clear();
    g_calls = 0;
    bool reachedEnd = false;
    EXPECT_EQ(ReturnIfFailed(c.hr, &reachedEnd), c.returned) << std::hex << c.hr;
    EXPECT_EQ(g_calls, 1) << std::hex << c.hr;
    EXPECT_EQ(reachedEnd, c.reachedEnd) << std::hex << c.hr;
    // This has to be an ASSERT, since the check that follows reads the first report and would
    // index an empty list if none had arrived.
    ASSERT_EQ(Reports().size(), c.reports) << std::hex << c.hr;
    if (c.reports) {
      EXPECT_EQ(Reports()[0].hr, c.hr);
    }
  }
}

TEST_F(ResultTest, AReportSaysWhatFailedAndWhere) {
  bool reachedEnd = false;
  ASSERT_EQ(ReturnIfFailed(E_NOTIMPL, &reachedEnd), E_NOTIMPL);
  ASSERT_EQ(Reports().size(), 1u);
  const Reported& r = Reports()[0];
  // The report carries the source text of the macro's argument, not its value, so renaming the
  // parameter of ReturnIfFailed changes this string.
  EXPECT_EQ(r.expression, "Counted(hr)");
  // The file and function texts are only searched, because their full form depends on the build
  // path and on the compiler.
  EXPECT_NE(r.file.find("ResultTest.cpp"), std::string::npos) << r.file;
  EXPECT_EQ(r.line, g_failLine);
  EXPECT_NE(r.function.find("ReturnIfFailed"), std::string::npos) << r.function;
}

TEST_F(ResultTest, ReturnHrIfFailedReturnsTheCallersCodeAndReportsTheRealOne) {
  // The caller sees the code named in the macro (E_FAIL), while the report keeps the one the
  // expression gave (E_ACCESSDENIED), so the cause is not lost.
  EXPECT_EQ(ReturnHrIfFailed(E_ACCESSDENIED), E_FAIL);
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_EQ(Reports()[0].hr, E_ACCESSDENIED);
  EXPECT_EQ(Reports()[0].expression, "Counted(hr)");
  Reports().clear();
  EXPECT_EQ(ReturnHrIfFailed(S_FALSE), S_OK);
  EXPECT_TRUE(Reports().empty());
}

TEST_F(ResultTest, ConditionsReturnTheirCodeAndReportOnlyFailures) {
  EXPECT_EQ(ReturnHrIf(E_INVALIDARG, true), E_INVALIDARG);
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_EQ(Reports()[0].hr, E_INVALIDARG);
  EXPECT_EQ(Reports()[0].expression, "cond");
  Reports().clear();
  // A success code is an answer, not a failure.
  EXPECT_EQ(ReturnHrIf(S_FALSE, true), S_FALSE);
  // With a false condition the code is not used at all: even E_INVALIDARG gives S_OK and no
  // report.
  EXPECT_EQ(ReturnHrIf(E_INVALIDARG, false), S_OK);
  EXPECT_TRUE(Reports().empty());

  const int value = 1;
  EXPECT_EQ(ReturnHrIfNull(&value), S_OK);
  EXPECT_TRUE(Reports().empty());
  EXPECT_EQ(ReturnHrIfNull(nullptr), E_POINTER);
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_EQ(Reports()[0].expression, "p");
}

TEST_F(ResultTest, TheReportIsOneLineOnStandardErrorOnlyUnderTesselLog) {
  bool reachedEnd = false;
  testing::internal::CaptureStderr();
  ReturnIfFailed(E_ACCESSDENIED, &reachedEnd);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

  // The call before this one ran with the variable unset, so the setting must be looked up again
  // for each report and not remembered from the first.
  setenv("TESSEL_LOG", "stderr", 1);
  testing::internal::CaptureStderr();
  ReturnIfFailed(E_ACCESSDENIED, &reachedEnd);
  const std::string line = testing::internal::GetCapturedStderr();
  // Searching backwards from position 0 can match only at the start, so this is a test for the
  // prefix.
  EXPECT_EQ(line.rfind("[result] ", 0), 0u) << line;
  EXPECT_NE(line.find("ResultTest.cpp:" + std::to_string(g_failLine) + " "), std::string::npos) << line;
  EXPECT_NE(line.find("ReturnIfFailed"), std::string::npos) << line;
  EXPECT_NE(line.find(": Counted(hr) -> 0x80070005\n"), std::string::npos) << line;
  // The first line break must also be the last character, which rules out a second line.
  EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
}

struct ITestService : IUnknown {
  KW_INTERFACE(IUnknown, "{0C7A3E55-61A4-4F2B-9E0D-3B1F5A6C7D01}");
  virtual int Tag() = 0;
};

class TestService : public kw::HostObject<ITestService> {
 public:
  int Tag() override { return 7; }
};

class GetServiceTest : public ::testing::Test {
 protected:
  void SetUp() override { kw::ResetPlatform(); }
  void TearDown() override { kw::ResetPlatform(); }
};

TEST_F(GetServiceTest, HandsOutTheTypedServiceOrNull) {
  EXPECT_FALSE(GetService<ITestService>());
  // QueryInterface takes the reference that the caller of the factory receives. The local pointer
  // drops its own on return, so the caller is left as the only holder.
  kw::MapService(ITestService::iid, [](REFIID riid, void** out) {
    auto service = kw::MakeObject<TestService>();
    return static_cast<ITestService*>(service.get())->QueryInterface(riid, out);
  });
  kw::ComPtr<ITestService> service = GetService<ITestService>();
  ASSERT_TRUE(service);
  EXPECT_EQ(service->Tag(), 7);
  // The service is still mapped at this point, so the null comes from the missing core and not
  // from a missing entry.
  kw::SetCoreAvailable(false);
  EXPECT_FALSE(GetService<ITestService>());
}

}  // namespace
