#!/bin/sh
# Builds a native preset's tests in its own tree and runs them: preset-tests.sh PRESET TARGET
set -e
cd "$(dirname "$0")/.."
cmake --preset "$1" >/dev/null
# The tree the preset names, build-PRESET.
cmake --build "build-$1" -j"$(nproc)" --target "$2"
cd "build-$1"
exec ctest --output-on-failure -j"$(nproc)"
