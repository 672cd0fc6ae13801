#!/usr/bin/env bash
# Builds SDL2, Bullet and FreeType for the browser with Emscripten, from Debian's
# verified source packages, into DIR/prefix. A stamp per library records the .dsc it was
# built from, so a second run does nothing and a new Debian version rebuilds.
#
# usage: build-deps.sh DIR        (JOBS: parallel compile jobs, default 4)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$(mkdir -p "$1" && cd "$1" && pwd)
jobs=${JOBS:-4}
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}   # emcc's own modules live there on Debian
prefix="$out/prefix"

done_for() {  # true when $1 was built from exactly the .dsc now present
  [ -f "$out/stamp-$1" ] && [ -f "$prefix/lib/$2" ] && cmp -s "$out/stamp-$1" <(sha256sum "$out"/src-"$1"/*.dsc 2>/dev/null)
}

# The sources are fetched and verified on every run that has to build something,
# never reused unverified.
if done_for libsdl2 libSDL2.a && done_for bullet libBulletDynamics.a && done_for freetype libfreetype.a; then
  exit 0
fi
bash "$here/fetch-sources.sh" "$out" libsdl2 bullet freetype >/dev/null

build() {  # name, source tree, cmake options...
  local name=$1 tree=$2; shift 2
  echo "web deps: building $name for the browser"
  rm -rf "$out/build-$name"
  emcmake cmake -S "$tree" -B "$out/build-$name" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" "$@" > "$out/build-$name.log" 2>&1 \
    || { tail -30 "$out/build-$name.log"; echo "web deps: configuring $name failed (log: $out/build-$name.log)" >&2; exit 1; }
  cmake --build "$out/build-$name" -j "$jobs" >> "$out/build-$name.log" 2>&1 \
    && cmake --install "$out/build-$name" >> "$out/build-$name.log" 2>&1 \
    || { tail -30 "$out/build-$name.log"; echo "web deps: building $name failed (log: $out/build-$name.log)" >&2; exit 1; }
  sha256sum "$out"/src-"$name"/*.dsc > "$out/stamp-$name"
}

if ! done_for libsdl2 libSDL2.a; then
  build libsdl2 "$out/src-libsdl2/tree" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_TESTS=OFF
fi
if ! done_for bullet libBulletDynamics.a; then
  build bullet "$out/src-bullet/tree" -DBUILD_SHARED_LIBS=OFF -DUSE_DOUBLE_PRECISION=OFF \
    -DBUILD_BULLET2_DEMOS=OFF -DBUILD_CPU_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_EXTRAS=OFF \
    -DBUILD_UNIT_TESTS=OFF -DBUILD_PYBULLET=OFF -DUSE_GLUT=OFF -DUSE_GRAPHICAL_BENCHMARK=OFF \
    -DINSTALL_LIBS=ON -DINSTALL_CMAKE_FILES=OFF -DBUILD_BULLET3=OFF -DCMAKE_CXX_FLAGS="-ffp-contract=off"
fi
if ! done_for freetype libfreetype.a; then
  # Only outline fonts from the data file: no compressed or colour-bitmap fonts.
  build freetype "$out/src-freetype/tree" -DBUILD_SHARED_LIBS=OFF -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON \
    -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
fi
