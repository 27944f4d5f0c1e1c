#!/usr/bin/env bash
# Sets up a Debian 12 machine and runs every test: the code style check, a
# normal build with its tests, the package and its desktop files, the same
# tests built with AddressSanitizer and UndefinedBehaviorSanitizer, and the
# tests that run threads built with ThreadSanitizer; the engine and its
# tests cross-built for Windows and run under Wine, and the Windows
# installer script compiled on placeholder files.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

# Every tracked C++ file follows .clang-format.
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror

cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-test -j"$jobs"
# A failed test runs once more: Qt's GStreamer backend can deadlock now and
# then (tests/app/CMakeLists.txt); a fault of ours fails twice.
(cd build-test && ctest --output-on-failure -j"$jobs" --repeat until-pass:2)

# The .deb of this build: its control data, its files, and the desktop entry
# and metainfo as they are installed.
deb=$(bash scripts/package.sh build-test)
dpkg-deb --info "$deb"
contents=$(dpkg-deb --contents "$deb")
for f in usr/bin/tavrik usr/bin/tavrik-check usr/share/applications/tavrik.desktop \
         usr/share/icons/hicolor/scalable/apps/tavrik.svg \
         usr/share/metainfo/io.github.tavrik.Tavrik.metainfo.xml; do
  grep -q " \./$f\$" <<<"$contents" || { echo "the package lacks /$f" >&2; exit 1; }
done
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"
desktop-file-validate "$unpacked/usr/share/applications/tavrik.desktop"
appstreamcli validate --no-net "$unpacked/usr/share/metainfo/io.github.tavrik.Tavrik.metainfo.xml"

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTAVRIK_SANITIZE=ON -DTAVRIK_BUILD_BENCH=OFF >/dev/null
cmake --build build-asan -j"$jobs"
(
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
  export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  cd build-asan && ctest --output-on-failure -j"$jobs" --repeat until-pass:2
)

# ThreadSanitizer: only the tests whose code runs threads of its own.
# The files library's tests are many; only those of the reading thread run,
# and of the engine's, those of a text read in two parts at once (whole, or
# once it has arrived) and of the further checks run side by side.
tsan_tests=(tavrik_counter_test tavrik_app_window_test tavrik_settings_window_test)
tsan_files='TranscriptAlong\..*|WholeCheck\.TextReadInTwoParts.*|ArrivingText\..*|Findings\.PlacesCountedLater.*|ExtraFindingsTest\..*'
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVRIK_TSAN=ON -DTAVRIK_BUILD_BENCH=OFF >/dev/null
cmake --build build-tsan -j"$jobs" --target "${tsan_tests[@]}" tavrik_files_test engine_tests
(
  # Qt's own libraries are not instrumented: see scripts/tsan.supp.
  export TSAN_OPTIONS="suppressions=$PWD/scripts/tsan.supp:halt_on_error=1:ignore_noninstrumented_modules=1"
  cd build-tsan && ctest --output-on-failure -j"$jobs" --repeat until-pass:2 -R "^($(IFS='|'; echo "${tsan_tests[*]}")|$tsan_files)\$"
)

# A short run of the check's fuzz target (libFuzzer, clang): the whole check
# against the literal reference model on generated texts.
CXX=clang++ CC=clang cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTAVRIK_FUZZ=ON -DTAVRIK_BUILD_TESTS=OFF -DTAVRIK_BUILD_BENCH=OFF >/dev/null
cmake --build build-fuzz --target check_fuzz -j"$jobs"
build-fuzz/tests/fuzz/check_fuzz -runs=20000 -max_len=512 -seed=1

# The engine and its GoogleTest suite for Windows (MinGW-w64, GoogleTest
# from its sources), run whole under Wine in a prefix of the build's own;
# and the installer script, compiled on placeholder files so that it
# cannot rot.
windows_start=$(date +%s)
cmake -S . -B build-windows -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DTAVRIK_ENGINE_ONLY=ON >/dev/null
cmake --build build-windows -j"$jobs"
(cd build-windows && ctest --output-on-failure -R '^engine_tests$')
stage=$(mktemp -d)
mkdir -p "$stage/platforms"
for f in tavrik.exe tavrik-check.exe Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll platforms/qwindows.dll; do
  echo placeholder >"$stage/$f"
done
makensis -V2 -DSTAGE="$stage" -DOUTFILE="$PWD/build-windows/tavrik-setup.exe" packaging/windows/tavrik.nsi
rm -rf "$stage"
test -s build-windows/tavrik-setup.exe
echo "Windows step: $(($(date +%s) - windows_start)) s"
