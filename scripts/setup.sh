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
  build-essential cmake ninja-build pkg-config dpkg-dev patch git ca-certificates
  libwebkit2gtk-4.1-dev libgtk-3-dev libasound2-dev libjack-jackd2-dev libcurl4-openssl-dev
  libfreetype-dev libfontconfig1-dev libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev
  libxext-dev libxcomposite-dev libpng-dev libjpeg-dev zlib1g-dev
  libgtest-dev libgmock-dev libbenchmark-dev ccache
  libexpat1-dev # saved states are read with expat
  nlohmann-json3-dev # the update answer is read with nlohmann-json's event parser
  # the panel's condensed face where Arial Narrow is missing (Liberation Sans Narrow)
  fonts-liberation
  # the web view plays the panel's H.264 video through GStreamer
  gstreamer1.0-plugins-good gstreamer1.0-libav
  # browser and web-view tests: a real browser, a virtual X display, screenshots and synthetic input
  chromium xvfb xauth imagemagick xdotool openbox wmctrl x11-utils
  # the lane loops' baseline build, run on an emulated CPU without AVX2
  qemu-user
)
# The machine may bring its own Node.js (npm is then part of it); only without one is Debian's taken.
command -v npm >/dev/null 2>&1 || packages+=(nodejs npm)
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
trixie_options=(-o Dir::Etc::sourcelist="$apt_private/sources.list" -o Dir::Etc::sourceparts=-
                -o Dir::State::Lists="$apt_private/lists" -o Dir::Cache="$apt_private/cache")
trixie_apt() { apt-get "${trixie_options[@]}" "$@"; }
trixie_apt_cache() { apt-cache "${trixie_options[@]}" "$@"; }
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
# Fetched once into .deps/juce-src; .deps/juce is unpacked from it again whenever the set of mends in
# scripts/juce-patches/ differs from the one it carries.
juce_version=8.0.6+ds-2
if [ ! -f "$deps/juce-src/juce_${juce_version}.dsc" ]; then
  prepare_trixie_apt
  rm -rf "$deps/juce-src"
  mkdir -p "$deps/juce-src"
  (cd "$deps/juce-src" && trixie_apt source --download-only "juce=$juce_version")
fi
bash "$root/scripts/juce-tree.sh" "$deps/juce-src" "$deps/juce" "$root/scripts/juce-patches"

# --- Steinberg's VST3 validator, built from the vst3sdk source package ---------------------------------
# Only the upstream tarballs are fetched (the package's own .dsc may not download); each is checked
# against the SHA-256 sum of the Sources index before it is unpacked.
vst3sdk_upstream=3.7.10.14+~4.13.3
vst3sdk_version=$vst3sdk_upstream-4
vst3sdk="$deps/vst3sdk"
validator="$vst3sdk/build/bin/Release/validator"
if [ ! -x "$validator" ]; then
  prepare_trixie_apt
  mkdir -p "$deps/vst3sdk-src"
  # tarball suffix:folder in the source tree (the main tarball has no suffix)
  vst3sdk_parts=(:. -base:base -cmake:cmake -pluginterfaces:pluginterfaces -public-sdk:public.sdk -vstgui4:vstgui4)
  # "sum name" lines of the Checksums-Sha256 field of the record of that version
  sums=$(trixie_apt_cache showsrc vst3sdk | awk -v v="$vst3sdk_version" '
           /^$/ {mine=0} /^Version: / {mine=($2 == v)}
           /^[^ ]/ {on=(mine && /^Checksums-Sha256:/); next} on {print $1, $3}')
  uris=$(trixie_apt source --print-uris "vst3sdk=$vst3sdk_version" | awk '/^\x27/ {gsub(/\x27/, "", $1); print $2, $1}')
  for part in "${vst3sdk_parts[@]}"; do
    name="vst3sdk_${vst3sdk_upstream}.orig${part%%:*}.tar.gz"
    file="$deps/vst3sdk-src/$name"
    sum=$(awk -v n="$name" '$2 == n {print $1}' <<<"$sums")
    [ -n "$sum" ] || { echo "setup: no checksum for $name in the Sources index" >&2; exit 1; }
    if ! echo "$sum  $file" | sha256sum --check --status 2>/dev/null; then
      uri=$(awk -v n="$name" '$1 == n {print $2}' <<<"$uris")
      [ -n "$uri" ] || { echo "setup: no download address for $name" >&2; exit 1; }
      rm -f "$file"
      /usr/lib/apt/apt-helper download-file "$uri" "$file" "SHA256:$sum"
      echo "$sum  $file" | sha256sum --check --status || { echo "setup: checksum mismatch for $name" >&2; exit 1; }
    fi
  done
  rm -rf "$vst3sdk"
  mkdir -p "$vst3sdk/src"
  for part in "${vst3sdk_parts[@]}"; do
    mkdir -p "$vst3sdk/src/${part#*:}"
    tar -xzf "$deps/vst3sdk-src/vst3sdk_${vst3sdk_upstream}.orig${part%%:*}.tar.gz" \
        -C "$vst3sdk/src/${part#*:}" --strip-components=1
  done
  cmake -S "$vst3sdk/src" -B "$vst3sdk/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DSMTG_ENABLE_VSTGUI_SUPPORT=OFF -DSMTG_ENABLE_VST3_HOSTING_EXAMPLES=OFF \
        -DSMTG_RUN_VST_VALIDATOR=OFF -DSMTG_CREATE_PLUGIN_LINK=OFF
  ninja -C "$vst3sdk/build" validator
fi

# --- Packages of the browser tests (playwright-core drives Debian's chromium; no browser download) ----
if [ -f "$root/tests/page/package.json" ]; then
  lock="$root/tests/page/package-lock.json"
  stamp="$root/tests/page/node_modules/.installed"
  if [ ! -f "$stamp" ] || [ "$lock" -nt "$stamp" ] || [ "$root/tests/page/package.json" -nt "$stamp" ]; then
    (cd "$root/tests/page" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund)
    touch "$stamp"
  fi
fi
