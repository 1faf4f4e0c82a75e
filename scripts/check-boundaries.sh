#!/usr/bin/env bash
# The include boundaries between the module, the stand-in platform and the host:
#   tessel/  includes its own headers and the platform's interfaces (kw/...), never the stand-in's
#            control side (the headers below, through which hosts and tests drive the stand-in) nor
#            a stand-in library's own headers;
#   host/    includes its own headers, the platform (kw/...) and the module's public contracts
#            (tessel/Include: interfaces, CLSIDs, object-map rows, packet layouts), never other
#            module headers.
# Prints each crossing as FILE:LINE: INCLUDE and fails when there is one.
# usage: check-boundaries.sh [SOURCE-DIR]
set -u
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
cd "$root" || exit 2

# The stand-in's control side: used by the host and the tests, never by the module.
control=(
  kw/core/HostCore.h
  kw/plinth/Platform.h
  kw/plinth/Journal.h
  kw/plinth/KwDataText.h
  kw/plinth/KwDataBuild.h
  kw/plinth/HttpTransports.h
  kw/basalt/World.h
  kw/chatframe/ChatFrameHost.h
  kw/trellis/ChatFrames.h
  kw/vu/VuHost.h
  kw/vu/MainPanelGroupList.h
  kw/vu/VuElementImpl.h
  kw/vu/VuFrameHost.h
  kw/rbutil/JoinRequests.h
  kw/rbutil/HeadChanges.h
  kw/rbutil/FloatingCardHost.h
  kw/services/UserStores.h
)

failed=0
report() {
  echo "$1: $2"
  failed=1
}

# FILE LINE INCLUDE for every quoted include under the folder.
includes() {
  grep -rnE --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]+"' "$1" |
    sed -E 's/^([^:]+):([0-9]+):[^"]*"([^"]+)".*/\1 \2 \3/'
}

while read -r file line inc; do
  for c in "${control[@]}"; do
    [[ "$inc" == "$c" ]] && report "$file:$line" "$inc (the stand-in's control side)"
  done
  case "$inc" in
    kw/*) [[ -f "platform/include/$inc" ]] || report "$file:$line" "$inc (not a platform interface)" ;;
    *) [[ -f "tessel/$inc" ]] || report "$file:$line" "$inc (not a module header)" ;;
  esac
done < <(includes tessel)

while read -r file line inc; do
  case "$inc" in
    kw/* | Include/*) ;;
    *) [[ -f "host/$inc" ]] || report "$file:$line" "$inc (a module-internal or unknown header)" ;;
  esac
done < <(includes host)

# ---- Flags ------------------------------------------------------------------------------------------
# A flag (a key named b...) may come from the host as a BOOL, a DWORD or an INT, so the module reads
# it through ReadKwFlag (Frame/KwDataFlags). A typed getter (GetBool, GetDWord, GetInt, ... or a
# local Read... wrapper) given such a key, as a literal or as a constant that holds one, is reported
# anywhere else in tessel/.
flag_keys='u"b[A-Z][A-Za-z0-9_]*"'
flag_consts="$(grep -rhoE --include='*.h' --include='*.cpp' "[A-Za-z_][A-Za-z0-9_]*[[:space:]]*=[[:space:]]*$flag_keys" tessel 2>/dev/null |
  sed -E 's/[[:space:]]*=.*//' | sort -u | paste -sd'|' -)"
flag_key="$flag_keys"
[[ -n "$flag_consts" ]] && flag_key="($flag_keys|([A-Za-z_][A-Za-z0-9_]*::)*($flag_consts)\b)"
flag_read="\b(Get|Read)(Bool|Byte|Word|DWord|Int|Int64|Number)[[:space:]]*\(([^,;]*,[[:space:]]*)?$flag_key"
while IFS=: read -r file line _; do
  [[ -z "$file" ]] && continue
  report "$file:$line" "a flag read with a typed getter (read it with ReadKwFlag)"
done < <(grep -rnE --include='*.h' --include='*.cpp' "$flag_read" tessel 2>/dev/null |
  grep -vE '^tessel/Frame/KwDataFlags\.(h|cpp):' | grep -vE '^[^:]+:[0-9]+:[[:space:]]*//')

# ---- Server addresses: every open, navigate, download start and cookie goes through the rule ----
# Only tessel/Frame/ServerAddress.cpp calls the platform's open, navigate, download and cookie
# functions; everywhere else the module calls its roads (OpenServerAddress, NavigateServerAddress,
# StartServerDownload, SetAddressCookie, ...), which check the address first.
address_roads=(tessel/Frame/ServerAddress.cpp)
address_calls='((->|\.)[[:space:]]*(Navigate|SetCookie|Download|DownloadToBuffer|CreateTask)|(^|[^A-Za-z0-9_])(OpenUrlInIM|OpenUrlWithWnd|InternetSetCookieW))[[:space:]]*\('
while IFS=: read -r file line _; do
  allowed=0
  for road in "${address_roads[@]}"; do [[ "$file" == "$road" ]] && allowed=1; done
  [[ $allowed -eq 1 ]] || report "$file:$line" "a navigate, open, download start or cookie that bypasses the address rule (Frame/ServerAddress.h)"
done < <(grep -rnE --include='*.h' --include='*.cpp' "$address_calls" tessel | grep -vE '^[^:]+:[0-9]+:[[:space:]]*//')

exit "$failed"
