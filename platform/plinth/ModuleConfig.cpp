/*
 * Looks up a record by configuration and field name, first among overrides set in the process,
 * then in text files of the resource folder. File records are kept as text and parsed again for
 * each lookup, while overrides are kept as records and copied both when set and when read. An
 * override hides the file's record for its field until a reset.
 */
#include "kw/plinth/ModuleConfig.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <utility>
#include <vector>

#include "kw/com/ComPtr.h"
#include "kw/plinth/FS.h"
#include "kw/plinth/KwDataText.h"
#include "kw/plinth/Platform.h"
#include "kw/plinth/TextConvert.h"

namespace kw {
namespace {

using FieldKey = std::pair<std::u16string, std::u16string>;

struct ConfigState {
  // Record texts from resources/config, read once per resources folder; each lookup parses a fresh
  // record, so no caller can change what the next one reads.
  std::map<FieldKey, std::string> files;
  std::string filesFrom;
  std::map<FieldKey, ComPtr<IKwData>> overrides;  // null marks a removed field
};

ConfigState& State() {
  static ConfigState state;
  return state;
}

// A reset drops only the overrides; the file texts stay, and LoadFiles replaces them when the
// resource folder changes.
const bool kResetRegistered = [] {
  RegisterResetHook([] { State().overrides.clear(); });
  return true;
}();

// The file's stem is the configuration, and each line holds a field name, a tab and the record
// text: in a.txt, a line with x before the tab is stored under {a, x}. A later line for the same
// field replaces the earlier one.
void ReadConfigFile(const std::filesystem::path& path, std::map<FieldKey, std::string>& into) {
  std::ifstream in(path, std::ios::binary);
  const std::u16string configuration = Util::Convert::Utf8ToWS(path.stem().string()).str();
  std::string line;
  bool first = true;
  while (std::getline(in, line)) {
    if (first && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
    first = false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    const size_t tab = line.find('\t');
    if (tab == std::string::npos || tab == 0) continue;
    const std::string text = line.substr(tab + 1);
    // The parsed record is thrown away here; a text that does not parse is skipped, leaving any
    // earlier entry for its field in place.
    if (!ParseKwData(text)) continue;
    into[{configuration, Util::Convert::Utf8ToWS(std::string_view(line).substr(0, tab)).str()}] = text;
  }
}

void LoadFiles(ConfigState& s) {
  const std::string from = ResourceRoot();
  // Files edited under an unchanged folder are not read again.
  if (s.filesFrom == from) return;
  s.filesFrom = from;
  s.files.clear();
  for (const auto& f : ResourceFiles("config", ".txt")) ReadConfigFile(f, s.files);
}

ComPtr<IKwData> CopyRecord(IKwDataRead* source) {
  ComPtr<IKwData> copy;
  if (!Util::Data::CreateKwData(copy.put()) || FAILED(source->CopyTo(copy.get()))) return nullptr;
  return copy;
}

}  // namespace

void SetModuleConfigField(std::u16string_view configuration, std::u16string_view field, IKwDataRead* record) {
  ComPtr<IKwData> copy;
  if (record) copy = CopyRecord(record);
  State().overrides[{std::u16string(configuration), std::u16string(field)}] = copy;
}

}  // namespace kw

namespace ModuleConfig {

BOOL GetConfigFieldData(LPCWSTR configuration, LPCWSTR field, IKwDataRead** out) {
  if (!out) return FALSE;
  *out = nullptr;
  if (!configuration || !field) return FALSE;
  kw::ConfigState& s = kw::State();
  const kw::FieldKey key{configuration, field};
  kw::ComPtr<IKwData> record;
  if (auto it = s.overrides.find(key); it != s.overrides.end()) {
    // A removed field fails here and does not fall back to the files.
    if (!it->second) return FALSE;
    record = kw::CopyRecord(it->second.get());
  } else {
    kw::LoadFiles(s);
    auto f = s.files.find(key);
    if (f == s.files.end()) return FALSE;
    record = kw::ParseKwData(f->second).value;
  }
  if (!record) return FALSE;
  *out = record.Detach();
  return TRUE;
}

}  // namespace ModuleConfig
