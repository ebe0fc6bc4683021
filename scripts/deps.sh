#!/usr/bin/env bash
# Installs the Debian packages the build needs; does nothing for those already present.
set -euo pipefail
packages=(cmake ninja-build g++ ccache libgmp-dev libgtest-dev libgmock-dev libbenchmark-dev librapidcheck-dev pkgconf)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "deps: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
