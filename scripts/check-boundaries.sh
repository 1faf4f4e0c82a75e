#!/usr/bin/env bash
# The include boundaries between the module, the stand-in platform and the host, as an allow-list per
# folder: the include roots each folder's files may include from. Both "" and <> includes are read.
#   tessel/           the module's own headers and the platform's interfaces (platform/include);
#   tessel/Include/   the module's public contracts: each other and the platform's interfaces;
#   host/             its own headers, the module's public contracts (tessel/Include, as
#                     "Include/..."), the platform's interfaces and the stand-in's control side
#                     (platform/control);
#   platform/include/ the platform's interfaces only: the module includes them;
#   platform/control/ the platform's interfaces and the control side;
#   platform/*/       a stand-in library: its own folder, the interfaces and the control side.
# A quoted include may also name a file beside the including one, as the compiler finds it. ".." in
# an include is refused everywhere: it climbs out of the roots the build gives. The build keeps the
# same walls (the module and the host do not get the control root, the host gets tessel/Include
# alone); this check also sees what a compiler would find through a folder it was given.
# Prints each crossing as FILE:LINE: INCLUDE (WHY) and fails when there is one.
# usage: check-boundaries.sh [SOURCE-DIR]
set -u
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
cd "$root" || exit 2

failed=0
report() {
  echo "$1: $2"
  failed=1
}

# The roots a folder's files may include from: ROOT, or ROOT:PREFIX when only the includes that start
# with PREFIX may come from ROOT. The most specific folder first.
allowed_roots() {
  case "$1" in
    tessel/Include/*) roots="tessel:Include/ platform/include" ;;
    tessel/*) roots="tessel platform/include" ;;
    host/*) roots="host tessel:Include/ platform/include platform/control" ;;
    platform/include/*) roots="platform/include" ;;
    platform/control/*) roots="platform/include platform/control" ;;
    platform/*) roots="platform/include platform/control" ;;
    *) roots="" ;;
  esac
}

# Where an include that no allowed root holds is found instead, and what that is.
what_is() {
  local inc="$1" r
  for r in platform/control:"the stand-in's control side" platform/include:"a platform interface" \
    tessel/Include:"a module contract, not as Include/..." tessel:"a module-internal header" \
    host:"a host header" tests:"a test header" platform:"a stand-in library's own header"; do
    [[ -f "${r%%:*}/$inc" ]] && { echo "${r#*:}"; return; }
  done
  local d
  for d in platform/*/; do
    [[ -f "$d$inc" ]] && { echo "a stand-in library's own header"; return; }
  done
  return 1
}

# The first part of an include that names this tree's headers rather than a system or library one.
own_names="kw Include Frame $(cd tessel && ls -d */ 2>/dev/null | tr -d / | tr '\n' ' ')"

# FILE LINE KIND INCLUDE for every include under the folders, KIND being q ("") or a (<>).
includes() {
  grep -rnE --include='*.h' --include='*.hpp' --include='*.cpp' --include='*.c' \
    '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]' "$@" 2>/dev/null |
    sed -nE 's/^([^:]+):([0-9]+):[^"<]*"([^"]+)".*/\1 \2 q \3/p; s/^([^:]+):([0-9]+):[^"<]*<([^>]+)>.*/\1 \2 a \3/p'
}

check_include() {  # FILE LINE KIND INCLUDE
  local file="$1" line="$2" kind="$3" inc="$4" r prefix why
  case "/$inc/" in
    */../* | //*) report "$file:$line" "$inc (\"..\" or an absolute path: an include names a file under its roots)"; return ;;
  esac
  allowed_roots "$file"
  [[ -z "$roots" ]] && return
  [[ "$kind" == q && -f "${file%/*}/$inc" ]] && return
  for r in $roots; do
    prefix=""
    [[ "$r" == *:* ]] && { prefix="${r#*:}"; r="${r%%:*}"; }
    [[ "$inc" == "$prefix"* && -f "$r/$inc" ]] && return
  done
  if why="$(what_is "$inc")"; then
    report "$file:$line" "$inc ($why)"
  elif [[ "$kind" == q || " $own_names " == *" ${inc%%/*} "* ]]; then
    case "$inc" in
      kw/*) report "$file:$line" "$inc (not a platform interface)" ;;
      *) report "$file:$line" "$inc (not a header of this tree)" ;;
    esac
  fi
}

while read -r file line kind inc; do
  check_include "$file" "$line" "$kind" "$inc"
done < <(includes tessel host platform)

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
