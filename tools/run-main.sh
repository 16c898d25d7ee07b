#!/usr/bin/env bash
# Builds the project and runs the main job: the frame host reads a value of the simulated device
# through the DTM (DD, kernel, command channel, scheduler, the frame's HART channel).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default --target fdtframe
if [ $# -eq 0 ]; then set -- read pressure_value; fi
./build/default/bin/fdtframe "$@"
