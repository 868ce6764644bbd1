#!/usr/bin/env bash
# Builds a release binary and packs it as a Debian package
# (build-release/ravlok_VERSION_ARCH.deb), its dependencies the runtime
# libraries the binary links (found by dpkg-shlibdeps).
# Install it with: sudo apt-get install ./build-release/ravlok_*.deb
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${RAVLOK_PACKAGE_BUILD:-$root/build-release}"

"$root/scripts/deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DRAVLOK_SANITIZE=OFF -DRAVLOK_TESTS=OFF >/dev/null
cmake --build "$build" --target ravlok -j "${RAVLOK_JOBS:-6}"
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls -t "$build"/ravlok_*.deb | head -1)
dpkg-deb --field "$deb" Package Version Depends
echo "$deb"
