#!/usr/bin/env bash
# Builds the project and runs the main job: the frame host against the simulated device.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default --target fdtframe
./build/default/bin/fdtframe "${@:-version}"
