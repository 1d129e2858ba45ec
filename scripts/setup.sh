#!/usr/bin/env bash
# Installs what building and testing need, and fetches the third-party source trees into .deps/.
# Safe to re-run: every step checks what is already there.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
deps="$root/.deps"
mkdir -p "$deps"

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

# --- Debian 12 packages -------------------------------------------------------------------------
packages=(
  build-essential cmake ninja-build pkg-config dpkg-dev git ca-certificates
  libwebkit2gtk-4.1-dev libgtk-3-dev libasound2-dev libjack-jackd2-dev libcurl4-openssl-dev
  libfreetype-dev libfontconfig1-dev libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev
  libxext-dev libxcomposite-dev libpng-dev libjpeg-dev zlib1g-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  as_root apt-get update
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi

# --- A private apt configuration for Debian trixie's source packages ------------------------------
# The archive address comes from this machine's own apt sources, so none is written here.
apt_private="$deps/apt"
trixie_apt() {
  apt-get -o Dir::Etc::sourcelist="$apt_private/sources.list" -o Dir::Etc::sourceparts=- \
          -o Dir::State::Lists="$apt_private/lists" -o Dir::Cache="$apt_private/cache" "$@"
}
prepare_trixie_apt() {
  [ -f "$apt_private/lists/.updated" ] && return 0
  mkdir -p "$apt_private/lists/partial" "$apt_private/cache/archives/partial"
  local uri
  uri=$(grep -h -m1 -E '^URIs:' /etc/apt/sources.list.d/*.sources 2>/dev/null | head -n1 | awk '{print $2}' || true)
  if [ -z "$uri" ]; then
    uri=$(grep -h -m1 -E '^deb ' /etc/apt/sources.list 2>/dev/null | awk '{for(i=2;i<=NF;i++) if ($i ~ /:\/\//) {print $i; exit}}' || true)
  fi
  [ -n "$uri" ] || { echo "setup: no Debian archive address found in /etc/apt" >&2; exit 1; }
  echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $uri trixie main" > "$apt_private/sources.list"
  trixie_apt update
  touch "$apt_private/lists/.updated"
}

# --- JUCE 8 (source package) -----------------------------------------------------------------------
juce_version=8.0.6+ds-2
if [ ! -f "$deps/juce/.unpacked" ]; then
  prepare_trixie_apt
  rm -rf "$deps/juce" "$deps/juce-src"
  mkdir -p "$deps/juce-src"
  (cd "$deps/juce-src" && trixie_apt source --download-only "juce=$juce_version" && dpkg-source -x juce_${juce_version}.dsc "$deps/juce")
  touch "$deps/juce/.unpacked"
fi
