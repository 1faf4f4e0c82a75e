// A registration script in its compiled form: a sequence of operations over a table of strings.
// Strings may hold percent-delimited replacement names ("%APPID%", "%FriendlyName%"; names compare
// without regard to case, "%%" is one percent sign), substituted when the script runs. One
// interpreter runs a script in registration or removal mode against the registry hive.
//
// Removal: a key marked NoRemove stays (its children are still removed); a key marked ForceRemove
// goes with everything under it; any other key loses the values the script names and is deleted
// once it has no subkeys left, so keys that other software added below it survive. Registration
// deletes a ForceRemove key before writing it again, so nothing stale stays under it.
//
// The text form (the module's AppID script resource) compiles to the same operations:
//   HKCR
//   {
//     NoRemove AppID
//     {
//       '%APPID%' = s 'Tessel'
//       ForceRemove 'libtessel.so' { val AppID = s '%APPID%' }
//     }
//   }
// A name is a bare word or 'quoted' ('' is a quote); values are strings ("s"); "val" names a named
// value; the only root is HKCR (HKEY_CLASSES_ROOT).
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kw/com/HResult.h"

// A script that does not compile, or names an unknown replacement.
inline constexpr HRESULT REG_E_BADSCRIPT = HRESULT_FROM_WIN32(13);  // ERROR_INVALID_DATA

class CRegistryScript {
 public:
  enum class Op : uint8_t {
    Root,         // name: the root key; opens nothing by itself
    Key,          // name: the key; value: its default value, or kNoString
    NamedValue,   // name, value: a named value of the open key
    Open,         // enters the key (or root) just given
    Close,        // leaves it
    NoRemove,     // mark: the next key is kept on removal
    ForceRemove,  // mark: the next key is removed whole
  };
  static constexpr uint16_t kNoString = 0xFFFF;
  struct Instr {
    Op op;
    uint16_t name = kNoString;
    uint16_t value = kNoString;
  };
  using Replacements = std::vector<std::pair<std::u16string, std::u16string>>;

  // Building: a string is stored once and referred to by index.
  uint16_t AddString(std::u16string_view text);
  void Emit(Op op, uint16_t name = kNoString, uint16_t value = kNoString);

  // Compiles the text form (UTF-8). On failure returns REG_E_BADSCRIPT and says why in *error.
  static HRESULT Compile(std::string_view text, CRegistryScript* out, std::string* error = nullptr);

  // Checks the whole script and every replacement first, then writes (bRegister) or removes. A script
  // that fails the check changes nothing.
  HRESULT Run(const Replacements& replacements, bool bRegister, std::string* error = nullptr) const;

  const std::vector<Instr>& Ops() const { return ops_; }
  const std::vector<std::u16string>& Strings() const { return strings_; }

 private:
  std::vector<Instr> ops_;
  std::vector<std::u16string> strings_;
};
