#!/bin/sh
# The two commands of a new machine, each of which installs what it needs first:
#   sh build.sh demo   builds the programs and runs v2gen on synthetic V1 files in build/demo/
#   sh build.sh test   builds every test and runs them through CTest
# Missing Debian packages are installed with apt-get, as root or through sudo; a second run
# installs nothing and rebuilds only what changed. Without apt-get it names what to install and
# stops: `cmake --workflow --preset demo` or `test` then does the rest.
set -eu
cd "$(dirname "$0")"

case "${1-}" in
demo)
  packages="cmake ninja-build g++"
  needs="CMake 3.25 or later, Ninja and a C++17 compiler"
  ;;
test)
  packages="cmake ninja-build g++ libgtest-dev groff-base mandoc tmux"
  needs="CMake 3.25 or later, Ninja, a C++17 compiler, GoogleTest, groff, mandoc and tmux"
  ;;
*)
  echo "usage: sh build.sh demo | sh build.sh test" >&2
  exit 2
  ;;
esac

if ! command -v apt-get >/dev/null 2>&1 || ! command -v dpkg-query >/dev/null 2>&1; then
  echo "build.sh: no apt-get here; install $needs, then run: cmake --workflow --preset $1" >&2
  exit 1
fi

missing=""
for package in $packages; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing="$missing $package"
done
if [ -n "$missing" ]; then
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
  echo "build.sh: installing$missing"
  $as_root apt-get update -qq
  $as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing
fi

exec cmake --workflow --preset "$1"
