// Public test sets this project did not write (a JSON suite, PngSuite, ...). They are a check on top
// of the project's own fixtures: looked for at $TESSEL_OUTSIDE_TESTDATA, then beside the clone
// (../shared/testdata). A test that needs one skips in one line when neither holds it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>

namespace testdata {

// Where the folder `set` of the outside test data is; nullopt when it is in neither place, with
// *lookedIn saying where it was looked for.
inline std::optional<std::filesystem::path> FindOutsideSet(const std::string& set, std::string* lookedIn) {
  std::string places;
  if (const char* env = std::getenv("TESSEL_OUTSIDE_TESTDATA"); env && *env) {
    const std::filesystem::path p = std::filesystem::path(env) / set;
    if (std::filesystem::is_directory(p)) return p;
    places = p.string() + " ($TESSEL_OUTSIDE_TESTDATA)";
  } else {
    places = "$TESSEL_OUTSIDE_TESTDATA (not set)";
  }
  const std::filesystem::path beside = std::filesystem::path(TESSEL_TESTDATA) / set;
  if (std::filesystem::is_directory(beside)) return beside;
  if (lookedIn) *lookedIn = places + " and " + beside.lexically_normal().string();
  return std::nullopt;
}

// A file's whole content. A missing or unreadable file throws: it is never taken as empty data.
inline std::string ReadFixture(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("missing test file " + file.string());
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw std::runtime_error("cannot read test file " + file.string());
  return bytes;
}

}  // namespace testdata

// In a test body: binds `var` to the set's folder, or skips the test in one line.
#define TESSEL_OUTSIDE_SET_OR_SKIP(var, set)                                                        \
  std::filesystem::path var;                                                                        \
  if (std::string lookedIn_; auto found_ = ::testdata::FindOutsideSet(set, &lookedIn_)) {           \
    var = *found_;                                                                                  \
  } else {                                                                                          \
    GTEST_SKIP() << "outside test set '" << set << "' not found (looked in " << lookedIn_ << ")";   \
  }
