#!/usr/bin/env bash
# Makes sure the Debian packages the build needs are present. As root it installs
# what is missing; otherwise it prints the one apt-get line to run and fails.
set -eu
pkgs=(g++ cmake ninja-build make pkg-config libgtest-dev libgmock-dev libbenchmark-dev
      libsdl2-dev libbullet-dev nlohmann-json3-dev libstb-dev libfreetype-dev fonts-dejavu-core
      libgles-dev libegl-dev libgl1-mesa-dri libegl-mesa0 libglx-mesa0
      xvfb xauth xdotool valgrind)
if [ "${1:-}" = "--test" ]; then
  # the screenshot tests read PNGs back and the fuzzer needs clang's runtime
  pkgs+=(clang libclang-rt-14-dev)
  # the advertising tests' ThreadSanitizer build
  pkgs+=(libtsan2)
fi
if [ "${1:-}" = "--web" ]; then
  # the browser build and its tests: Emscripten, the source packages' checks
  # (gpgv, the archive keyring, dpkg-source) and a headless Chromium
  pkgs=(cmake ninja-build make nlohmann-json3-dev libstb-dev fonts-dejavu-core
        emscripten gpgv debian-archive-keyring dpkg-dev chromium)
  command -v npm >/dev/null || pkgs+=(npm)
fi
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" = 0 ]; then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq >/dev/null 2>&1 || true
  apt-get install -y --no-install-recommends "${missing[@]}"
else
  echo "missing packages; run:"
  echo "  sudo apt-get install -y --no-install-recommends ${missing[*]}"
  exit 1
fi
