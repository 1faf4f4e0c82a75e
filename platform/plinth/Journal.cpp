/*
 * Collects journal lines in one process-wide list, which is emptied by the reset hook or on
 * request.
 */
#include "kw/plinth/Journal.h"

#include "kw/plinth/Platform.h"
#include "kw/plinth/Secrets.h"

namespace kw {
namespace {
std::vector<std::string>& Lines() {
  static std::vector<std::string> lines;
  return lines;
}
const bool registered = (RegisterResetHook([] { Lines().clear(); }), true);
}  // namespace

void JournalAppend(std::string_view category, std::string_view text) {
  std::string line;
  line.reserve(category.size() + 1 + text.size());
  line += category;
  if (!text.empty()) {
    line += ' ';
    line += text;
  }
  // Masking comes before the line is stored, so readers get only the masked form.
  MaskSecretsInPlace(line);
  Lines().push_back(std::move(line));
}

const std::vector<std::string>& JournalLines() { return Lines(); }

std::vector<std::string> JournalLines(std::string_view category) {
  std::vector<std::string> out;
  for (const auto& l : Lines()) {
    // The category must be followed by a blank or the line's end: "inet" does not match
    // "inet.cookie x", while "inet.cookie" returns "x".
    if (l.size() >= category.size() && l.compare(0, category.size(), category) == 0 &&
        (l.size() == category.size() || l[category.size()] == ' '))
      out.push_back(l.size() == category.size() ? std::string() : l.substr(category.size() + 1));
  }
  return out;
}

void JournalClear() { Lines().clear(); }

}  // namespace kw
