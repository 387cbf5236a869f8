#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds Billwright and then either starts
# it ("run") or runs every test ("test").
set -euo pipefail
cd "$(dirname "$0")"

mode="${1:-run}"
packages=(cmake g++ ninja-build pkg-config ccache lld
  qt6-base-dev qt6-svg-dev qt6-image-formats-plugins libqt6svg6 libgl-dev
  libsqlite3-dev libicu-dev libboost-dev libical-dev libxss-dev libsodium-dev libplist-dev libfontconfig-dev
  googletest libgtest-dev libbenchmark-dev poppler-utils sqlite3 xdg-utils xvfb xdotool cups-daemon
  desktop-file-utils shared-mime-info
  fonts-open-sans fonts-urw-base35 fonts-dejavu-core fonts-dejavu-extra fonts-humor-sans)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y "${missing[@]}"
fi

build_dir="${BUILD_DIR:-build}"
jobs="$(nproc)"
# The tests need no benchmark programs, so a test run leaves them out
# (bench/run builds them in a folder of its own).
bench=ON
if [ "$mode" = test ]; then bench=OFF; fi
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBILLWRIGHT_WERROR=ON -DBILLWRIGHT_BENCH="$bench"
cmake --build "$build_dir" -j "$jobs"

case "$mode" in
  run)
    exec "$build_dir/app/billwright" "${@:2}" ;;
  test)
    export QT_QPA_PLATFORM=offscreen
    ctest --test-dir "$build_dir" --output-on-failure -j "$jobs" ;;
  *)
    echo "usage: $0 [run|test]" >&2; exit 2 ;;
esac
