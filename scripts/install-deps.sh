#!/usr/bin/env bash
# Installs the Debian packages the build and tests need, only those that are missing.
# Works as root or through sudo.
set -euo pipefail

packages=(
  build-essential cmake ninja-build clang clang-format lld libclang-rt-14-dev pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libpugixml-dev libjsoncpp-dev libssl-dev libzip-dev
  libpng-dev libjpeg62-turbo-dev libgif-dev libstb-dev
  libcurl4-openssl-dev libcpp-httplib-dev libsqlite3-dev libutfcpp-dev libfmt-dev
)

# One query for all of them: the test command runs this every time.
declare -A installed
while read -r name status; do
  [ "$status" = "install ok installed" ] && installed[${name%%:*}]=1
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for p in "${packages[@]}"; do
  [ -n "${installed[$p]:-}" ] || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  echo "install-deps: need root or sudo to install: ${missing[*]}" >&2
  exit 1
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
