#!/usr/bin/env bash
# Builds the Debian package of Tavrik with CPack and prints its path.
#   scripts/package.sh [build-dir]    (default: build-package, a Release build)
# The package installs tavrik and tavrik-check in /usr/bin, the desktop entry,
# the icon and the AppStream metainfo; its dependencies come from the
# libraries the binaries link (dpkg-shlibdeps).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-package}
if [ ! -f "$build/CMakeCache.txt" ]; then
  bash scripts/setup.sh >&2
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DTAVRIK_BUILD_TESTS=OFF -DTAVRIK_BUILD_BENCH=OFF >&2
fi
cmake --build "$build" --target tavrik tavrik-check >&2
out="$PWD/$build/package"
rm -rf "$out"
(cd "$build" && cpack -G DEB -D CPACK_PACKAGING_INSTALL_PREFIX=/usr -B "$out" >&2)
ls "$out"/*.deb
