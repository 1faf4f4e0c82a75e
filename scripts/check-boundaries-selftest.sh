#!/usr/bin/env bash
# check-boundaries.sh against a small tree: a clean one passes, each kind of crossing fails and is
# named. Given a build tree, also builds its planted crossings (tests/CMakeLists.txt): each fails to
# compile with the include folders the module or the host gets, and the clean plants compile.
# usage: check-boundaries-selftest.sh [BUILD-DIR]
set -u
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-}"
tree="$(mktemp -d)"
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/tessel/Frame" "$tree/tessel/Include" "$tree/host" "$tree/platform/include/kw/plinth" \
  "$tree/platform/control/kw/plinth" "$tree/platform/control/kw/rbutil" "$tree/platform/core"
touch "$tree/platform/include/kw/plinth/KwData.h" "$tree/platform/control/kw/plinth/Journal.h" \
  "$tree/platform/control/kw/plinth/Clock.h" "$tree/platform/control/kw/rbutil/GroupRequests.h" \
  "$tree/platform/core/CoreState.h" "$tree/tessel/Frame/Module.h" "$tree/tessel/Include/IThing.h" "$tree/host/Local.h"
printf '#include "Frame/Module.h"\n#include "kw/plinth/KwData.h"\n#include <kw/plinth/KwData.h>\n#include <vector>\n' \
  > "$tree/tessel/Frame/Module.cpp"
printf '#include "IThing.h"\n#include "kw/plinth/KwData.h"\n' > "$tree/tessel/Include/IOther.h"
printf '#include "Local.h"\n#include "Include/IThing.h"\n#include "kw/plinth/Journal.h"\n#include <kw/plinth/Clock.h>\n' \
  > "$tree/host/Main.cpp"
printf '#include "kw/plinth/KwData.h"\n#include <string>\n' > "$tree/platform/include/kw/plinth/Text.h"
printf '#include "CoreState.h"\n#include "kw/plinth/Journal.h"\n' > "$tree/platform/core/Core.cpp"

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
# FILE INCLUDE-LINE WHAT-THE-CHECK-SAYS: each crossing alone in a file of the clean tree.
crossings=(
  'tessel/Frame/Bad.cpp|#include "kw/plinth/Clock.h"|tessel/Frame/Bad.cpp:1: kw/plinth/Clock.h (the stand-in'"'"'s control side)'
  'tessel/Frame/Bad.cpp|#include <kw/plinth/Journal.h>|tessel/Frame/Bad.cpp:1: kw/plinth/Journal.h (the stand-in'"'"'s control side)'
  'tessel/Frame/Bad.cpp|#include "kw/rbutil/GroupRequests.h"|tessel/Frame/Bad.cpp:1: kw/rbutil/GroupRequests.h (the stand-in'"'"'s control side)'
  'tessel/Frame/Bad.cpp|#include "core/CoreState.h"|tessel/Frame/Bad.cpp:1: core/CoreState.h (a stand-in library'"'"'s own header)'
  'tessel/Frame/Bad.cpp|#include "../../platform/core/CoreState.h"|tessel/Frame/Bad.cpp:1: ../../platform/core/CoreState.h ("..'
  'tessel/Frame/Bad.cpp|#include "kw/plinth/Nothing.h"|tessel/Frame/Bad.cpp:1: kw/plinth/Nothing.h (not a platform interface)'
  'tessel/Include/IBad.h|#include "Frame/Module.h"|tessel/Include/IBad.h:1: Frame/Module.h (a module-internal header)'
  'host/Bad.cpp|#include "Include/../Frame/Module.h"|host/Bad.cpp:1: Include/../Frame/Module.h ("..'
  'host/Bad.cpp|#include "Frame/Module.h"|host/Bad.cpp:1: Frame/Module.h (a module-internal header)'
  'host/Bad.cpp|#include <Frame/Module.h>|host/Bad.cpp:1: Frame/Module.h (a module-internal header)'
  'platform/include/kw/plinth/Bad.h|#include "kw/plinth/Journal.h"|platform/include/kw/plinth/Bad.h:1: kw/plinth/Journal.h (the stand-in'"'"'s control side)'
)
for c in "${crossings[@]}"; do
  IFS='|' read -r file text said <<< "$c"
  printf '#include <vector>\n' > "$tree/$file"
  expect PASS
  printf '%s\n' "$text" > "$tree/$file"
  expect FAIL "$said"
  rm "$tree/$file"
done
expect PASS

# The build's walls: a crossing does not compile. FAIL plants must fail naming the header missing.
if [[ -n "$build" ]]; then
  plant() {  # plant PASS|FAIL NAME [HEADER]
    out="$(cmake --build "$build" --target "boundary_plant_$2" 2>&1)"
    rc=$?
    if [[ "$1" == PASS && $rc -ne 0 ]] ||
      [[ "$1" == FAIL && ( $rc -eq 0 || "$out" != *"$3: No such file or directory"* ) ]]; then
      echo "plant $2: expected $1 ${3:-}, got rc=$rc:"
      echo "$out" | tail -20
      fail=1
    fi
  }
  plant PASS module_clean
  plant FAIL module_clock kw/plinth/Clock.h
  plant FAIL module_journal kw/plinth/Journal.h
  plant FAIL module_group_requests kw/rbutil/GroupRequests.h
  plant PASS host_clean
  plant FAIL host_module_internal Frame/Module.h
fi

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
