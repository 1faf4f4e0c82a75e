/*
 * Compares two texts line by line and renders the differences as unified-style hunks. Both texts
 * are split into views, the equal lines at both ends are set aside, and the middle is aligned by a
 * longest-common-subsequence table or, when too large, listed wholesale. The result is one edit
 * list covering both texts, which a final pass cuts into hunks with headers. Equal texts return an
 * empty string before any of this.
 */
#include "Diff.h"

#include <algorithm>
#include <vector>

namespace host {
namespace {

// A final newline ends the last line and starts no new one: "a\n\nb\n" gives "a", "", "b". The
// views point into text, which must outlive them.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> out;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    out.push_back(text.substr(pos, end - pos));
    pos = end + 1;
  }
  return out;
}

struct Edit {
  char kind;  // ' ', '-', '+'
  // For '-' and '+' the index of the other side is the line reached there, which a hunk header
  // needs when the hunk starts with that edit.
  size_t a, b;  // line indexes in expected / actual (the one that applies)
};

}  // namespace

std::string UnifiedDiff(std::string_view expected, std::string_view actual, std::string_view expectedName,
                        std::string_view actualName) {
  if (expected == actual) return {};
  const auto a = Lines(expected);
  const auto b = Lines(actual);
  // Common prefix and suffix first, so that a long transcript with a small change stays cheap.
  size_t pre = 0;
  while (pre < a.size() && pre < b.size() && a[pre] == b[pre]) ++pre;
  // Bounded by what the prefix left, so that no line counts twice: "x" against "x\nx" has pre 1
  // and suf 0.
  size_t suf = 0;
  while (suf < a.size() - pre && suf < b.size() - pre && a[a.size() - 1 - suf] == b[b.size() - 1 - suf]) ++suf;
  const size_t n = a.size() - pre - suf, m = b.size() - pre - suf;
  // Past a few million cells the middle is shown as removed, then added.
  const bool small = n * m <= 16u * 1024 * 1024;
  // lcs[i][j] is the longest match of the middles from i and j on; the extra row and column stay 0
  // as the base.
  std::vector<std::vector<uint32_t>> lcs(small ? n + 1 : 0, std::vector<uint32_t>(small ? m + 1 : 0, 0));
  if (small)
    for (size_t i = n; i-- > 0;)
      for (size_t j = m; j-- > 0;)
        lcs[i][j] = a[pre + i] == b[pre + j] ? lcs[i + 1][j + 1] + 1 : std::max(lcs[i + 1][j], lcs[i][j + 1]);

  std::vector<Edit> edits;
  for (size_t k = 0; k < pre; ++k) edits.push_back({' ', k, k});
  size_t i = 0, j = 0;
  while (i < n || j < m) {
    if (!small) {
      if (i < n) edits.push_back({'-', pre + i++, pre + j});
      else edits.push_back({'+', pre + i, pre + j++});
    } else if (i < n && j < m && a[pre + i] == b[pre + j]) {
      edits.push_back({' ', pre + i, pre + j});
      ++i, ++j;
    } else if (i < n && (j == m || lcs[i + 1][j] >= lcs[i][j + 1])) {
      edits.push_back({'-', pre + i, pre + j});
      ++i;
    } else {
      edits.push_back({'+', pre + i, pre + j});
      ++j;
    }
  }
  for (size_t k = 0; k < suf; ++k) edits.push_back({' ', pre + n + k, pre + m + k});
  const bool endsA = !expected.empty() && expected.back() == '\n';
  const bool endsB = !actual.empty() && actual.back() == '\n';

  std::string out = "--- " + std::string(expectedName) + "\n+++ " + std::string(actualName) + "\n";
  constexpr size_t kContext = 3;
  size_t e = 0;
  while (e < edits.size()) {
    if (edits[e].kind == ' ') {
      ++e;
      continue;
    }
    // A hunk: from kContext lines before this change to kContext lines after the last change
    // that is at most 2*kContext lines further on.
    size_t start = e >= kContext ? e - kContext : 0;
    size_t end = e;
    size_t last = e;
    for (size_t k = e; k < edits.size(); ++k) {
      // Six unchanged lines between two changes keep them in one hunk; the seventh ends it, so
      // hunks never overlap.
      if (edits[k].kind != ' ') last = k;
      else if (k - last > 2 * kContext) break;
    }
    end = std::min(edits.size(), last + kContext + 1);
    size_t aStart = edits[start].a, bStart = edits[start].b, aCount = 0, bCount = 0;
    for (size_t k = start; k < end; ++k) {
      if (edits[k].kind != '+') ++aCount;
      if (edits[k].kind != '-') ++bCount;
    }
    // Starts are 1-based, except that a side with no lines prints its index as it is: an empty
    // text against "x" gives "-0,0 +1,1".
    out += "@@ -" + std::to_string(aStart + (aCount ? 1 : 0)) + "," + std::to_string(aCount) + " +" +
           std::to_string(bStart + (bCount ? 1 : 0)) + "," + std::to_string(bCount) + " @@\n";
    for (size_t k = start; k < end; ++k) {
      out += edits[k].kind;
      out += std::string(edits[k].kind == '+' ? b[edits[k].b] : a[edits[k].a]);
      out += '\n';
    }
    e = end;
  }
  if (endsA != endsB) out += endsA ? "\\ the actual transcript has no newline at its end\n"
                                   : "\\ the expected transcript has no newline at its end\n";
  return out;
}

}  // namespace host
