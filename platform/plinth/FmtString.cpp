/*
 * Keeps a list of named text values and replaces $name$ in a template with the value stored under
 * that name. The Property methods turn their argument into text and hand it to Set, and DoFormat
 * later looks the names up through Find. Inserted values are not scanned again, so a '$' inside a
 * value stays as it is.
 */
#include "kw/plinth/FmtString.h"

#include "kw/plinth/Format.h"

void CFmtString::PropertyStr(const char16_t* name, const char16_t* text) { Set(name, CKwStringW(text)); }

void CFmtString::PropertyDWord(const char16_t* name, DWORD value, const char16_t* fmt) {
  Set(name, kw::FormatW(fmt ? fmt : u"%lu", value));
}

void CFmtString::PropertyLong(const char16_t* name, LONG value, const char16_t* fmt) {
  Set(name, kw::FormatW(fmt ? fmt : u"%ld", value));
}

void CFmtString::Set(const char16_t* name, CKwStringW value) {
  const std::u16string_view n = CKwStringW::ViewOf(name);
  // Setting a name a second time replaces its value in place, so names stay unique.
  for (auto& [key, val] : m_props) {
    if (key.View() == n) {
      val = std::move(value);
      return;
    }
  }
  m_props.emplace_back(CKwStringW(n), std::move(value));
}

const CKwStringW* CFmtString::Find(std::u16string_view name) const {
  for (const auto& [key, val] : m_props) {
    if (key.View() == name) return &val;
  }
  return nullptr;
}

bool CFmtString::HasProperty(const char16_t* name) const { return Find(CKwStringW::ViewOf(name)) != nullptr; }

CKwStringW CFmtString::DoFormat(const char16_t* templ) const {
  const std::u16string_view t = CKwStringW::ViewOf(templ);
  std::u16string out;
  out.reserve(t.size());
  size_t i = 0;
  while (i < t.size()) {
    if (t[i] != u'$') {
      out.push_back(t[i++]);
      continue;
    }
    // In "$5 $A$" the first pair encloses "5 "; if that is unknown, only its '$' is copied and
    // "$A$" is still found.
    const size_t close = t.find(u'$', i + 1);
    if (close != std::u16string_view::npos) {
      if (const CKwStringW* v = Find(t.substr(i + 1, close - i - 1))) {
        out.append(v->View());
        i = close + 1;
        continue;
      }
    }
    // Not a known placeholder: keep the '$' and rescan from the next character, so that its
    // closing '$' may still open a known placeholder.
    out.push_back(u'$');
    ++i;
  }
  return CKwStringW(std::move(out));
}
