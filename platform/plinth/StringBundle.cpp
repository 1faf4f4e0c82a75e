/*
 * Looks up texts by "section:name" keys, first among the overrides and then in the text files of
 * the resources folder. The files are read at the first lookup that no override answers, and again
 * when the resource root has changed. Both maps point into one storage that only grows, so a
 * pointer handed out outlives a replaced text, a reload or a reset. The platform reset drops the
 * overrides but keeps the files.
 */
#include "kw/plinth/StringBundle.h"

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <unordered_map>
#include <vector>

#include "kw/plinth/FS.h"
#include "kw/plinth/Platform.h"
#include "kw/plinth/TextConvert.h"

namespace kw {
namespace {

using TextMap = std::unordered_map<std::u16string, const std::u16string*>;

struct Bundle {
  std::deque<std::u16string> storage;  // every text ever handed out; never shrinks, so pointers stay valid
  TextMap files;                       // resources/strings, read once per resources folder
  std::string filesFrom;               // the folder files was read from; empty before the first read
  TextMap overrides;                   // set by tests and the host world; null marks a removed text

  const std::u16string* Keep(std::u16string text) {
    storage.push_back(std::move(text));
    return &storage.back();
  }
};

Bundle& TheBundle() {
  static Bundle bundle;
  return bundle;
}

const bool kResetRegistered = [] {
  RegisterResetHook([] { TheBundle().overrides.clear(); });
  return true;
}();

std::u16string Unescape(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size(); ++i) {
    if (utf8[i] == '\\' && i + 1 < utf8.size()) {
      const char n = utf8[i + 1];
      const char* rep = n == 'n' ? "\n" : n == 'r' ? "\r" : n == 't' ? "\t" : n == '\\' ? "\\" : nullptr;
      if (rep) {
        out += rep;
        ++i;
        continue;
      }
    }
    out += utf8[i];
  }
  return Util::Convert::Utf8ToWS(out).str();
}

bool ReadInto(const std::string& path, std::u16string_view section, TextMap& into, Bundle& b) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string line;
  bool first = true;
  while (std::getline(in, line)) {
    // A byte order mark would otherwise become part of the first key.
    if (first && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
    first = false;
    // The file is opened in binary mode, so a CRLF line still ends in '\r' here.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    const size_t tab = line.find('\t');
    // Lines without a tab or with an empty name are skipped, while an empty text after the tab is
    // kept.
    if (tab == std::string::npos || tab == 0) continue;
    std::u16string key(section);
    key += u':';
    key += Util::Convert::Utf8ToWS(std::string_view(line).substr(0, tab)).View();
    // A repeated key replaces the earlier one, so the last line wins.
    into[key] = b.Keep(Unescape(std::string_view(line).substr(tab + 1)));
  }
  return true;
}

void LoadFiles(Bundle& b) {
  const std::string from = ResourceRoot();
  if (b.filesFrom == from) return;
  b.filesFrom = from;
  b.files.clear();
  for (const auto& f : ResourceFiles("strings", ".txt")) {
    // The file name without its extension is the section: a line "ok<tab>Yes" in common.txt is
    // found as "common:ok".
    ReadInto(f, Util::Convert::Utf8ToWS(std::filesystem::path(f).stem().string()).View(), b.files, b);
  }
}

}  // namespace

void SetBundleString(std::u16string_view key, std::u16string_view text) {
  Bundle& b = TheBundle();
  b.overrides[std::u16string(key)] = b.Keep(std::u16string(text));
}

void RemoveBundleString(std::u16string_view key) { TheBundle().overrides[std::u16string(key)] = nullptr; }

bool LoadBundleFile(const std::string& nativePath, std::u16string_view section) {
  Bundle& b = TheBundle();
  return ReadInto(nativePath, section, b.overrides, b);
}

}  // namespace kw

namespace KwStringBundle {

LPCWSTR LoadStringW(LPCWSTR key) {
  if (!key) return u"";
  kw::Bundle& b = kw::TheBundle();
  const std::u16string k(key);
  // A null override answers with an empty text and hides the one from the files.
  if (auto it = b.overrides.find(k); it != b.overrides.end()) return it->second ? it->second->c_str() : u"";
  kw::LoadFiles(b);
  if (auto it = b.files.find(k); it != b.files.end()) return it->second->c_str();
  return u"";
}

}  // namespace KwStringBundle
