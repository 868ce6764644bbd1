#!/usr/bin/env bash
# Builds Ravlok and runs it. By default it first starts a local demo news
# server (INN on 127.0.0.1) with sample groups, and runs the reader in
# ./demo with settings that point at it. RAVLOK_DEMO=0 skips the demo server
# and runs in the current directory instead.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

"$root/scripts/deps.sh"
cmake -S "$root" -B "$root/build-release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DRAVLOK_TESTS=OFF >/dev/null
cmake --build "$root/build-release" --target ravlok >/dev/null

if [ "${RAVLOK_DEMO:-1}" = "1" ]; then
  if ! "$root/scripts/inn.sh" start; then
    echo "The demo news server could not be started; Ravlok runs without it." >&2
  fi
  dir="${RAVLOK_DIR:-$root/demo}"
  python3 "$root/scripts/make_demo_prm.py" "$dir" 127.0.0.1
  cd "$dir"
fi
exec "$root/build-release/src/app/ravlok"
