/*
 * Keeps module resources in process memory: raw data keyed by module, type and id, and strings
 * keyed by module and id. Registering or injecting overwrites whatever sits under the same key,
 * and lookups hand out copies, so later table changes don't reach a caller's text. A failed lookup
 * tells how far the match got: module, type or id.
 */
#include "kw/com/Resources.h"

#include <map>
#include <tuple>

namespace kw {
namespace {

struct Entry {
  std::string data;
  // Marks what RemoveInjectedResources drops; registering the same key again resets it, so that
  // entry then stays.
  bool injected = false;
};

struct Table {
  // (module, type, id) -> data
  std::map<std::tuple<HMODULE, std::u16string, UINT>, Entry> data;
  // (module, id) -> text; the language is kept for completeness, lookups take any
  std::map<std::pair<HMODULE, UINT>, std::pair<WORD, std::u16string>> strings;
};

Table& Resources() {
  // Built on first use, so calls made during other files' static initialisation still find a
  // constructed table.
  static Table table;
  return table;
}

// One entry of either kind makes a module known, so FindModuleResource answers a strings-only
// module with the type error.
bool HasModule(HMODULE module) {
  const Table& t = Resources();
  for (const auto& [key, e] : t.data)
    if (std::get<0>(key) == module) return true;
  for (const auto& [key, s] : t.strings)
    if (key.first == module) return true;
  return false;
}

}  // namespace

void RegisterModuleResource(HMODULE module, UINT id, std::u16string_view type, std::string_view data) {
  Resources().data[{module, std::u16string(type), id}] = Entry{std::string(data), false};
}

void RegisterModuleString(HMODULE module, UINT id, WORD language, std::u16string_view text) {
  Resources().strings[{module, id}] = {language, std::u16string(text)};
}

void WithdrawModuleResources(HMODULE module) {
  Table& t = Resources();
  // erase returns the next iterator; stepping on from an erased one would be undefined.
  for (auto it = t.data.begin(); it != t.data.end();)
    it = std::get<0>(it->first) == module ? t.data.erase(it) : std::next(it);
  for (auto it = t.strings.begin(); it != t.strings.end();)
    it = it->first.first == module ? t.strings.erase(it) : std::next(it);
}

void InjectModuleResource(HMODULE module, UINT id, std::u16string_view type, std::string_view data) {
  Resources().data[{module, std::u16string(type), id}] = Entry{std::string(data), true};
}

void RemoveInjectedResources() {
  Table& t = Resources();
  for (auto it = t.data.begin(); it != t.data.end();) it = it->second.injected ? t.data.erase(it) : std::next(it);
}

HRESULT FindModuleResource(HMODULE module, UINT id, std::u16string_view type, std::string* data) {
  const Table& t = Resources();
  auto it = t.data.find({module, std::u16string(type), id});
  if (it != t.data.end()) {
    // A null data makes this an existence check.
    if (data) *data = it->second.data;
    return S_OK;
  }
  if (!HasModule(module)) return HRESULT_FROM_WIN32(ERROR_RESOURCE_DATA_NOT_FOUND);
  for (const auto& [key, e] : t.data)
    if (std::get<0>(key) == module && std::get<1>(key) == type) return HRESULT_FROM_WIN32(ERROR_RESOURCE_NAME_NOT_FOUND);
  return HRESULT_FROM_WIN32(ERROR_RESOURCE_TYPE_NOT_FOUND);
}

HRESULT LoadModuleString(HMODULE module, UINT id, std::u16string* text) {
  if (!text) return E_POINTER;
  const Table& t = Resources();
  auto it = t.strings.find({module, id});
  if (it != t.strings.end()) {
    *text = it->second.second;
    return S_OK;
  }
  if (!HasModule(module)) return HRESULT_FROM_WIN32(ERROR_RESOURCE_DATA_NOT_FOUND);
  // Strings count as one type: with only id 5 stored, id 6 gives the name error.
  for (const auto& [key, s] : t.strings)
    if (key.first == module) return HRESULT_FROM_WIN32(ERROR_RESOURCE_NAME_NOT_FOUND);
  return HRESULT_FROM_WIN32(ERROR_RESOURCE_TYPE_NOT_FOUND);
}

}  // namespace kw
