/*
 * Keeps a registry-like tree of keys and string values in memory, under a single root that lives
 * as long as the process. Paths are key names joined by backslashes and compared without regard to
 * ASCII case. CreateKey and SetValue go through Create, which adds absent keys along the way;
 * queries use Find and deletions of keys use FindParent, which add nothing. The tree has no lock
 * of its own, so callers on several threads must take turns.
 */
#include "kw/com/Registry.h"

#include <algorithm>
#include <map>
#include <memory>

namespace kw::Registry {
namespace {

constexpr DWORD kErrorAccessDenied = 5;

// Folds only a to z; other letters, such as é and É, stay distinct.
char16_t Fold(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - u'a' + u'A') : c; }

// Orders names by their folded characters, so "Run" and "RUN" are one map key. Being transparent,
// it lets the maps be searched with a view without building a string.
struct NameLess {
  using is_transparent = void;
  bool operator()(std::u16string_view a, std::u16string_view b) const {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
      const char16_t x = Fold(a[i]), y = Fold(b[i]);
      if (x != y) return x < y;
    }
    // With an equal common part the shorter name comes first, so the empty name of the default
    // value leads its map.
    return a.size() < b.size();
  }
};

// A node owns its subkeys, so erasing one frees everything below it.
struct Key {
  std::u16string name;  // as first created
  std::map<std::u16string, std::u16string, NameLess> values;  // "" is the default value
  std::map<std::u16string, std::unique_ptr<Key>, NameLess> subkeys;
};

Key& Root() {
  static Key root;
  return root;
}

// Splits a path into components; false when it has an empty component.
bool Split(std::u16string_view path, std::vector<std::u16string_view>* parts) {
  parts->clear();
  // The empty path is valid here and has no components; it stands for the root.
  if (path.empty()) return true;
  size_t start = 0;
  while (true) {
    const size_t sep = path.find(u'\\', start);
    const std::u16string_view part = path.substr(start, sep == std::u16string_view::npos ? path.npos : sep - start);
    // Rejects a leading, trailing or doubled backslash: "A\" yields "A" and then an empty part.
    if (part.empty()) return false;
    parts->push_back(part);
    if (sep == std::u16string_view::npos) return true;
    start = sep + 1;
  }
}

// Returns null both for a malformed path and for a key that does not exist; the empty path gives
// the root. The pointer is valid only until that key is deleted.
Key* Find(std::u16string_view path) {
  std::vector<std::u16string_view> parts;
  if (!Split(path, &parts)) return nullptr;
  Key* k = &Root();
  for (auto p : parts) {
    auto it = k->subkeys.find(p);
    if (it == k->subkeys.end()) return nullptr;
    k = it->second.get();
  }
  return k;
}

// Finds the key that holds the last component, which a deletion needs in order to erase from the
// parent's map. The leaf is a view into the caller's path.
Key* FindParent(std::u16string_view path, std::u16string_view* leaf) {
  std::vector<std::u16string_view> parts;
  if (!Split(path, &parts) || parts.empty()) return nullptr;
  *leaf = parts.back();
  const size_t cut = path.size() - leaf->size();
  // For "A\B\C" cut is 4, and dropping the separator as well leaves "A\B". A cut of 0 means a
  // single component, whose parent is the root.
  return cut == 0 ? &Root() : Find(path.substr(0, cut - 1));
}

HRESULT Create(std::u16string_view path, Key** out) {
  std::vector<std::u16string_view> parts;
  // The whole path is checked before the loop, so a malformed one creates no keys at all.
  if (path.empty() || !Split(path, &parts)) return E_INVALIDARG;
  Key* k = &Root();
  for (auto p : parts) {
    auto it = k->subkeys.find(p);
    if (it == k->subkeys.end()) {
      auto child = std::make_unique<Key>();
      child->name = std::u16string(p);
      // The name is still readable beside std::move, as it lives in the heap-allocated Key, which
      // does not move when its ownership does.
      it = k->subkeys.emplace(child->name, std::move(child)).first;
    }
    k = it->second.get();
  }
  *out = k;
  return S_OK;
}

// Counts all descendants but not k itself.
size_t Count(const Key& k) {
  size_t n = 0;
  for (const auto& [name, child] : k.subkeys) n += 1 + Count(*child);
  return n;
}

void AppendUtf8(std::string* out, std::u16string_view s) {
  for (size_t i = 0; i < s.size(); ++i) {
    uint32_t c = s[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      // Joins a surrogate pair: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600. The second
      // unit is then skipped.
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      // A surrogate without its partner has no UTF-8 form, so the replacement character is
      // written.
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out->push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out->push_back(static_cast<char>(0xC0 | (c >> 6)));
      out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      // Three bytes: U+20AC becomes E2 82 AC.
      out->push_back(static_cast<char>(0xE0 | (c >> 12)));
      out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out->push_back(static_cast<char>(0xF0 | (c >> 18)));
      out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
}

void AppendQuoted(std::string* out, std::u16string_view s) {
  out->push_back('"');
  std::string utf8;
  AppendUtf8(&utf8, s);
  for (char c : utf8) {
    // Working on single bytes is enough, because the bytes of a multi-byte UTF-8 character are all
    // 0x80 or above and cannot match either sign.
    if (c == '"' || c == '\\') out->push_back('\\');
    out->push_back(c);
  }
  out->push_back('"');
}

// Writes the path, then the values indented, then each subkey with its full path. The maps are
// sorted, so the order does not depend on the order of creation.
void DumpKey(const Key& k, const std::u16string& path, std::string* out) {
  AppendUtf8(out, path);
  out->push_back('\n');
  for (const auto& [name, data] : k.values) {
    out->append("  ");
    if (name.empty())
      out->push_back('@');
    else
      AppendUtf8(out, name);
    out->append(" = ");
    AppendQuoted(out, data);
    out->push_back('\n');
  }
  for (const auto& [name, child] : k.subkeys) DumpKey(*child, path + u"\\" + child->name, out);
}

}  // namespace

HRESULT CreateKey(std::u16string_view path) {
  Key* k = nullptr;
  return Create(path, &k);
}

HRESULT SetValue(std::u16string_view path, std::u16string_view name, std::u16string_view data) {
  Key* k = nullptr;
  // Creates the key if needed. An empty path fails here, so values cannot be set on the root.
  KW_RETURN_IF_FAILED(Create(path, &k));
  // An existing value keeps the spelling of its name from when it was first set; only the data is
  // replaced.
  auto it = k->values.find(name);
  if (it == k->values.end())
    k->values.emplace(std::u16string(name), std::u16string(data));
  else
    it->second = std::u16string(data);
  return S_OK;
}

HRESULT QueryValue(std::u16string_view path, std::u16string_view name, std::u16string* data) {
  if (!data) return E_POINTER;
  Key* k = Find(path);
  // An absent key and an absent value give the same error, and *data is left untouched in both
  // cases.
  if (!k) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  auto it = k->values.find(name);
  if (it == k->values.end()) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  *data = it->second;
  return S_OK;
}

HRESULT DeleteValue(std::u16string_view path, std::u16string_view name) {
  Key* k = Find(path);
  if (!k) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  auto it = k->values.find(name);
  if (it == k->values.end()) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  k->values.erase(it);
  return S_OK;
}

HRESULT DeleteKey(std::u16string_view path) {
  std::u16string_view leaf;
  Key* parent = FindParent(path, &leaf);
  // Only the empty path is an invalid argument; a malformed path is reported as not found.
  if (!parent) return path.empty() ? E_INVALIDARG : HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  auto it = parent->subkeys.find(leaf);
  if (it == parent->subkeys.end()) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  // A key with subkeys is refused, and DeleteTree is the way to remove it. Values do not stand in
  // the way.
  if (!it->second->subkeys.empty()) return HRESULT_FROM_WIN32(kErrorAccessDenied);
  parent->subkeys.erase(it);
  return S_OK;
}

HRESULT DeleteTree(std::u16string_view path) {
  std::u16string_view leaf;
  Key* parent = FindParent(path, &leaf);
  if (!parent) return path.empty() ? E_INVALIDARG : HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  auto it = parent->subkeys.find(leaf);
  if (it == parent->subkeys.end()) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  // Takes the key's whole subtree with it, through the owning pointers.
  parent->subkeys.erase(it);
  return S_OK;
}

// The empty path gives false, although Find would return the root for it.
bool KeyExists(std::u16string_view path) { return !path.empty() && Find(path) != nullptr; }

bool ValueExists(std::u16string_view path, std::u16string_view name) {
  Key* k = Find(path);
  return k && k->values.count(name) != 0;
}

// An empty path lists the top-level keys. An unknown key gives an empty list, just like a key
// without subkeys. Names come in folded order, spelled as first created.
std::vector<std::u16string> EnumSubKeys(std::u16string_view path) {
  std::vector<std::u16string> out;
  if (Key* k = Find(path))
    for (const auto& [name, child] : k->subkeys) out.push_back(child->name);
  return out;
}

std::vector<std::pair<std::u16string, std::u16string>> EnumValues(std::u16string_view path) {
  std::vector<std::pair<std::u16string, std::u16string>> out;
  if (Key* k = Find(path))
    for (const auto& [name, data] : k->values) out.emplace_back(name, data);
  return out;
}

size_t CountKeys() { return Count(Root()); }

std::string Dump(std::u16string_view path) {
  std::string out;
  // The root has no name to print, so its subkeys are each dumped as a top-level path.
  if (path.empty()) {
    for (const auto& [name, child] : Root().subkeys) DumpKey(*child, child->name, &out);
    return out;
  }
  if (Key* k = Find(path)) {
    // The path as the hive spells it, not as the caller did.
    std::vector<std::u16string_view> parts;
    // The result needs no check: Find has already split this path and walked it, so every lookup
    // in the loop below succeeds too.
    Split(path, &parts);
    std::u16string spelled;
    Key* walk = &Root();
    for (auto p : parts) {
      walk = walk->subkeys.find(p)->second.get();
      if (!spelled.empty()) spelled += u'\\';
      spelled += walk->name;
    }
    DumpKey(*k, spelled, &out);
  }
  return out;
}

// Empties the root but keeps the root object itself, so the tree can be filled again at once.
void Clear() { Root().subkeys.clear(); Root().values.clear(); }

}  // namespace kw::Registry
