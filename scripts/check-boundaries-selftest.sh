#!/usr/bin/env bash
# check-boundaries.sh against a small tree: a clean one passes, each kind of crossing fails and is
# named.
set -u
here="$(cd "$(dirname "$0")" && pwd)"
tree="$(mktemp -d)"
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/tessel/Frame" "$tree/tessel/Include" "$tree/host" "$tree/platform/include/kw/plinth" "$tree/platform/core"
touch "$tree/platform/include/kw/plinth/KwData.h" "$tree/platform/include/kw/plinth/Journal.h" \
  "$tree/platform/core/CoreState.h" "$tree/tessel/Frame/Module.h" "$tree/tessel/Include/IThing.h" "$tree/host/Local.h"
printf '#include "Frame/Module.h"\n#include "kw/plinth/KwData.h"\n#include <vector>\n' > "$tree/tessel/Frame/Module.cpp"
printf '#include "Local.h"\n#include "Include/IThing.h"\n#include "kw/plinth/Journal.h"\n' > "$tree/host/Main.cpp"

fail=0
expect() {  # expect PASS|FAIL TEXT
  out="$(bash "$here/check-boundaries.sh" "$tree")"
  rc=$?
  if [[ "$1" == PASS && $rc -ne 0 ]] || [[ "$1" == FAIL && ( $rc -eq 0 || "$out" != *"$2"* ) ]]; then
    echo "expected $1 ${2:-}, got rc=$rc: $out"
    fail=1
  fi
}

expect PASS
printf '#include "kw/plinth/Journal.h"\n' > "$tree/tessel/Frame/Bad.cpp"
expect FAIL "tessel/Frame/Bad.cpp:1: kw/plinth/Journal.h (the stand-in's control side)"
printf '#include "core/CoreState.h"\n' > "$tree/tessel/Frame/Bad.cpp"
expect FAIL "tessel/Frame/Bad.cpp:1: core/CoreState.h"
rm "$tree/tessel/Frame/Bad.cpp"
printf '#include "Frame/Module.h"\n' > "$tree/host/Bad.cpp"
expect FAIL "host/Bad.cpp:1: Frame/Module.h"
rm "$tree/host/Bad.cpp"

# ---- Flags: a b... key read with a typed getter outside the flag helper fails; the helper passes.
printf 'void F(IKwData* d) {\n  DWORD v = 0;\n  ReadKwFlag(d, u"bShow", &v);\n}\n' > "$tree/tessel/Frame/Flag.cpp"
printf 'KwFlagKind ReadKwFlag(IKwDataRead* d, LPCWSTR key, DWORD* v) {\n  BOOL b = 0;\n  d->GetBool(key, &b);\n  d->GetBool(u"bX", &b);\n}\n' \
  > "$tree/tessel/Frame/KwDataFlags.cpp"
expect PASS
printf 'void F(IKwData* d) {\n  BOOL v = 0;\n  d->GetBool(u"bExitProgram", &v);\n}\n' > "$tree/tessel/Frame/Flag.cpp"
expect FAIL "tessel/Frame/Flag.cpp:3: a flag read with a typed getter"
printf 'namespace Keys {\ninline constexpr LPCWSTR kPushed = u"bPushed";\n}\nvoid F(IKwData* d) {\n  DWORD v = 0;\n  d->GetDWord(Keys::kPushed, &v);\n}\n' \
  > "$tree/tessel/Frame/Flag.cpp"
expect FAIL "tessel/Frame/Flag.cpp:6: a flag read with a typed getter"
printf 'BOOL ReadBool(IKwData* r, LPCWSTR k);\nvoid F(IKwData* d) {\n  ReadBool(d, u"bShow");\n}\n' > "$tree/tessel/Frame/Flag.cpp"
expect FAIL "tessel/Frame/Flag.cpp:3: a flag read with a typed getter"
rm "$tree/tessel/Frame/Flag.cpp" "$tree/tessel/Frame/KwDataFlags.cpp"

# ---- Server addresses: a raw platform call outside the rule's file fails; the rule's own passes ----
rm -f "$tree/host/Bad.cpp"
mkdir -p "$tree/tessel/Tips"
printf '  return web->Navigate(CKwBSTR(url), 0);\n  Util::URL::OpenUrlInIM(url, 0, u"");\n' > "$tree/tessel/Frame/ServerAddress.cpp"
expect PASS
printf '// web->Navigate(url) in a comment is no call\n  NavigateServerAddress(web, url, 0);\n' > "$tree/tessel/Tips/Tip.cpp"
expect PASS
printf '  if (ok) Util::URL::OpenUrlInIM(url.GetString(), 0, u"");\n' > "$tree/tessel/Tips/Tip.cpp"
expect FAIL "tessel/Tips/Tip.cpp:1: a navigate, open, download start or cookie that bypasses the address rule"
printf '\n  m_download.Download(url, nullptr, nullptr, 0);\n' > "$tree/tessel/Tips/Tip.cpp"
expect FAIL "tessel/Tips/Tip.cpp:2: a navigate"
printf '  browser->SetCookie(u, n, v);\n' > "$tree/tessel/Tips/Tip.cpp"
expect FAIL "tessel/Tips/Tip.cpp:1: a navigate"
printf '  m_web->Navigate(CKwBSTR(u), 0);\n' > "$tree/tessel/Tips/Tip.cpp"
expect FAIL "tessel/Tips/Tip.cpp:1: a navigate"
rm -r "$tree/tessel/Tips" "$tree/tessel/Frame/ServerAddress.cpp"
expect PASS
exit "$fail"
