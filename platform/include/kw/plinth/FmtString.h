// Template formatter: named properties fill "$NAME$" placeholders. Names match with exact case;
// a placeholder with no property stays as written; values go in verbatim and are not scanned
// again (a caller that puts outside text into a URL encodes it first).
#pragma once

#include <utility>
#include <vector>

#include "kw/com/Types.h"
#include "kw/plinth/KwString.h"

class CFmtString {
 public:
  // Setting a name again replaces its value.
  void PropertyStr(const char16_t* name, const char16_t* text);
  void PropertyDWord(const char16_t* name, DWORD value, const char16_t* fmt = u"%lu");
  void PropertyLong(const char16_t* name, LONG value, const char16_t* fmt = u"%ld");

  CKwStringW DoFormat(const char16_t* templ) const;

  bool HasProperty(const char16_t* name) const;
  void Clear() { m_props.clear(); }

 private:
  void Set(const char16_t* name, CKwStringW value);
  const CKwStringW* Find(std::u16string_view name) const;

  std::vector<std::pair<CKwStringW, CKwStringW>> m_props;  // in the order first set
};
