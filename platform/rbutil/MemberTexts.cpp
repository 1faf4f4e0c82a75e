/*
 * Small helpers for members and contacts: account and gender texts, resource paths for heads and
 * tips, and a string compare that ignores case. The gender lookup searches the world's groups; the
 * others work from their arguments alone.
 */
#include "kw/rbutil/MemberTexts.h"
#include "kw/rbutil/Misc.h"

#include "kw/basalt/World.h"

namespace Util::Group {

CKwStringW GetGroupMemAccountValue(DWORD, DWORD memberUin) {
  CKwStringW text;
  text.Format(u"%lu", memberUin);
  return text;
}

}  // namespace Util::Group

namespace Util::Contact {

CKwStringW GetPublicHeadFile(DWORD uin) {
  CKwStringW path;
  path.Format(u"sysres:ContactHead\\%lu.png", uin);
  return path;
}

BYTE GetPublicGender(DWORD uin) {
  // The first group whose member record has the byte decides, and groups without it are passed
  // over. If none has it the result is 0, which ConvertGenderIndexToStr turns into "Unknown".
  for (const auto& g : kw::CurrentWorld().groups) {
    const kw::WorldMember* m = g.FindMember(uin);
    BYTE gender = 0;
    if (m && m->extra && SUCCEEDED(m->extra->GetByte(u"cCardGender", &gender))) return gender;
  }
  return 0;
}

}  // namespace Util::Contact

namespace Util::Misc {

CKwStringW ConvertGenderIndexToStr(BYTE gender) {
  if (gender == 1) return CKwStringW(u"Male");
  if (gender == 2) return CKwStringW(u"Female");
  return CKwStringW(u"Unknown");
}

CKwStringW GetTipIconFile(DWORD kind) {
  CKwStringW file;
  file.Format(u"sysres:Tips\\Tip%lu.png", kind);
  return file;
}

}  // namespace Util::Misc

int lstrcmpiW(LPCWSTR a, LPCWSTR b) {
  // Folds only A to Z, so other letters are compared by their code units, case included.
  auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; };
  // Null counts as an empty string, so two nulls are equal.
  const char16_t* p = a ? a : u"";
  const char16_t* q = b ? b : u"";
  for (;; ++p, ++q) {
    const char16_t x = lower(*p), y = lower(*q);
    // "abc" against "ABD" gives -1, as c comes before d. A string that is the start of a longer
    // one sorts first, because its terminator is the smallest unit.
    if (x != y) return x < y ? -1 : 1;
    if (!x) return 0;
  }
}
