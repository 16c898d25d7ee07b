#!/usr/bin/env bash
# Builds the project and runs the main job: the frame host against the simulated device.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default --target fdtframe
if [ $# -eq 0 ]; then set -- hart 0; fi
./build/default/bin/fdtframe "$@"
