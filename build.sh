#!/bin/sh
# Installs what a preset needs (apt's and dpkg's lines in build/install.log) and runs it:
# configure, build, then its tests or its packages; HACKING.md (section Presets) says more.
#   sh build.sh PRESET | --install-only PRESET-OR-PACKAGE... | --help
set -eu
cd "$(dirname "$0")"

# Each preset that build.sh runs, and what it needs from Debian, by the names that Debian 12 and 13
# share: the one table of presets, which .ci/check-presets holds CMakePresets.json, HACKING.md,
# ci.yml and .ci/run to. demo is no preset of CMakePresets.json: it configures the release preset
# and builds its demo target too.
presets='
demo          | cmake ninja-build g++
test sanitize | cmake ninja-build g++ libgtest-dev groff-base mandoc tmux e2fsprogs
clang         | cmake ninja-build clang libgtest-dev groff-base mandoc tmux e2fsprogs
fuzz          | cmake ninja-build clang libclang-rt-dev
windows       | cmake ninja-build googletest g++-mingw-w64-x86-64 wine64 wine groff-base tmux locales
windows32     | cmake ninja-build googletest g++-mingw-w64-i686 wine wine32:i386 groff-base tmux locales
arm64         | cmake ninja-build googletest g++-aarch64-linux-gnu qemu-user libc6:arm64 libstdc++6:arm64 groff-base mandoc tmux
armhf         | cmake ninja-build googletest g++-arm-linux-gnueabihf qemu-user libc6:armhf libstdc++6:armhf groff-base mandoc tmux
package       | cmake ninja-build g++ g++-mingw-w64 g++-aarch64-linux-gnu g++-arm-linux-gnueabihf libc6:arm64 libc6:armhf groff-base dpkg-dev zip git
'
needs() {  # preset: its packages, or nothing and a failure for a name not in the table
  echo "$presets" | awk -F'|' -v name="$1" '
    { split($1, names, " "); for (i in names) if (names[i] == name) { print $2; found = 1 } }
    END { exit !found }'
}

usage() {  # status: the usage, on standard output for --help (0), else on standard error
  printf 'usage: sh build.sh %s\n       sh build.sh --install-only PRESET-OR-PACKAGE...\n' \
    "$(echo "$presets" | cut -d'|' -f1 | xargs | sed 's/ / | /g')" >&"$(( $1 == 0 ? 1 : 2 ))"
  exit "$1"
}

install_missing() {
  missing=""
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
      missing="$missing $package"
  done
  [ -n "$missing" ] || return 0
  if [ "$(id -u)" -eq 0 ]; then
    as_root=""
  elif command -v sudo >/dev/null 2>&1; then
    as_root="sudo"
    if ! sudo -n true 2>/dev/null && ! [ -t 0 ]; then
      echo "build.sh: sudo needs a password and there is no terminal to type it in: run this as" \
        "root, or first install:$missing" >&2
      exit 1
    fi
  else
    echo "build.sh: installing$missing needs root: run this as root, or install them first" >&2
    exit 1
  fi
  log=build/install.log && mkdir -p build && : >"$log"
  echo "build.sh: installing$missing"
  # wine32:i386, libc6:arm64 and the like: Debian's packages of another architecture.
  for package in $missing; do
    case "$package" in
    *:*) dpkg --print-foreign-architectures | grep -qx "${package#*:}" ||
      quietly $as_root dpkg --add-architecture "${package#*:}" ;;
    esac
  done
  quietly $as_root apt-get update
  known=""
  for package in $missing; do
    if apt-cache show "$package" >/dev/null 2>&1; then
      known="$known $package"
    else
      echo "build.sh: $package is not in this Debian; going on without it"
    fi
  done
  # shellcheck disable=SC2086 # one word per package
  quietly $as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -o DPkg::Lock::Timeout=600 \
    --no-install-recommends $known
}
quietly() {  # command...: run with its lines in the log, which a failure names
  "$@" >>"$log" 2>&1 || { echo "build.sh: '$*' failed; what it said is in $log" >&2; exit 1; }
}

preset=${1-} packages=""
case "$preset" in
--help | -h) usage 0 ;;
--install-only)
  preset=""; shift; [ $# -gt 0 ] || usage 2
  for name in "$@"; do packages="$packages $(needs "$name" || echo "$name")"; done ;;
*) packages=$(needs "$preset") || usage 2 ;;
esac

if command -v apt-get >/dev/null 2>&1 && command -v dpkg-query >/dev/null 2>&1; then
  # shellcheck disable=SC2086 # one word per package
  install_missing $packages
else
  echo "build.sh: no apt-get here; this needs the equivalent of:$packages" >&2
fi
[ -n "$preset" ] || exit 0

configure=$preset targets=all verbose=""
case "$preset" in
demo) configure=release targets="all demo" ;;
fuzz) targets=hex_count_fuzz verbose=--verbose ;;
esac
cmake --preset "$configure"
# shellcheck disable=SC2086 # one word per target
cmake --build "build/$configure" --target $targets
case "$preset" in
demo) ;;
package)
  # Each build packs its own packages, in any order.
  rm -rf build/packages
  for target in "" windows/ windows32/ arm64/ armhf/; do
    cpack --config "build/package/${target}CPackConfig.cmake" -B build/package/cpack
  done
  # In the C locale before the names are expanded, should a shell order * by the locale's.
  export LC_ALL=C && cd build/packages && sha256sum -- * >SHA256SUMS
  ;;
*)
  status=0
  ctest --test-dir "build/$preset" --output-on-failure --no-tests=error ${verbose:+"$verbose"} ||
    status=$?
  # CTest lists the tests that it skipped but not why; GoogleTest's reasons are in its log.
  cmake -DLOG="build/$preset/Testing/Temporary/LastTest.log" -P cmake/show_skipped_tests.cmake
  exit "$status" ;;
esac
