#!/usr/bin/env bash
# Checks that the file layer (core/file_io.cpp) is the only room that calls the
# system's file functions: every open, make, rename or remove by name in the
# program's sources (core/ cart/ disk/ host/ game/ menu/ launcher/ window/
# app/; not the tests, benchmarks, build-time tools or generated translation,
# which the player never runs or which touch no file) goes through its walk,
# but for the named exceptions in scripts/check_files.py, each with its reason.
# Prints each other call as FILE:LINE: call; exits 1 when there is one.
#
#   bash scripts/check-files.sh [--root DIR]
set -euo pipefail
. "$(dirname "$0")/prelude.sh"
here="$(cd "$(dirname "$0")" && pwd)"
# The system's interpreter: a shim in front of it costs more than the check.
python=/usr/bin/python3
[[ -x "$python" ]] || python=python3
exec "$python" "$here/check_files.py" "$@"
