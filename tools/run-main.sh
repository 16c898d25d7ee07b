#!/usr/bin/env bash
# Builds the project and runs the main job: the frame host starts the DTM by its ProgID, gives it
# the frame's HART channel to the simulated device, asks it for an upload (DD, kernel, builtin
# library for the DD's upload methods, job engine, command channel, scheduler) and prints every
# uploaded variable. Arguments replace the job, e.g. `tools/run-main.sh read pv_damping tag` or
# `tools/run-main.sh download pv_damping=2.5`.
set -euo pipefail
cd "$(dirname "$0")/.."
# Set-up and build report on stderr, so that stdout holds only the job's result.
tools/setup.sh >&2
cmake --preset default >/dev/null
cmake --build --preset default --target fdtframe >&2
if [ $# -eq 0 ]; then set -- upload; fi
./build/default/bin/fdtframe "$@"
