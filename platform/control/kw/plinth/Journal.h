// The journal: everything the module does to the outside, one canonical line per action, in order.
// Tests assert on its lines; the host prints them. A line is "<category> <text>", for example
//   "msgbox Tessel: text" or "http.start http://host/a.png". Secrets are masked as lines are stored.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kw {

void JournalAppend(std::string_view category, std::string_view text);
const std::vector<std::string>& JournalLines();
// Lines whose category equals category (the text after the first space).
std::vector<std::string> JournalLines(std::string_view category);
void JournalClear();

}  // namespace kw
