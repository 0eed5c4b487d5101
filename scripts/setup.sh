#!/bin/sh
# Installs what kovrel needs to build and test on Debian 12 (only the packages that are
# missing, so a second run is quick and quiet), then builds the Release executable
# build/kovrel.
#   scripts/setup.sh            install what is missing, build Release into build/
#   scripts/setup.sh --deps     install what is missing, build nothing
#   scripts/setup.sh --test-deps  the same, plus clang 16 and its runtimes for the fuzz targets
set -eu

cd "$(dirname "$0")/.."

PACKAGES="g++ cmake ninja-build pkg-config libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev fonts-dejavu-core libicu-dev libedit-dev libgtest-dev
          python3 lua5.4 xvfb xauth time"
# The Debian package (cpack -G DEB computes dependencies with dpkg-shlibdeps, from dpkg-dev,
# and file) and the manual page's linter.
PACKAGES="$PACKAGES dpkg-dev file mandoc"
# libFuzzer and the sanitizer runtimes come with clang 16; the base clang cannot build C++20.
FUZZ_PACKAGES="clang-16 libclang-rt-16-dev"
[ "${1:-}" = "--test-deps" ] && PACKAGES="$PACKAGES $FUZZ_PACKAGES"

missing=""
for package in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $package"
    fi
done

if [ -n "$missing" ]; then
    echo "Installing:$missing"
    if [ "$(id -u)" -eq 0 ]; then
        sudo=""
    elif command -v sudo >/dev/null 2>&1; then
        sudo="sudo"
    else
        echo "error: these packages are missing and this is not root:$missing" >&2
        exit 1
    fi
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get update -qq
    # shellcheck disable=SC2086
    $sudo apt-get install -y -qq --no-install-recommends $missing >/dev/null
fi

case "${1:-}" in --deps|--test-deps) exit 0 ;; esac

jobs="${KOVREL_JOBS:-2}"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
ninja -C build -j "$jobs" kovrel
