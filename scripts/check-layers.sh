#!/usr/bin/env bash
# Checks the house's order of rooms (docs/design.md, "Where things live"): every include
# of every source, test and generated file points down, and with --links BUILD
# every symbol an object of BUILD needs resolves in its own room or below. The
# rooms and the rules are in scripts/check_layers.py; exits 1 on any offence.
#
#   bash scripts/check-layers.sh [--build DIR]...
#   bash scripts/check-layers.sh --links BUILD
set -euo pipefail
. "$(dirname "$0")/prelude.sh"
here="$(cd "$(dirname "$0")" && pwd)"
# The system's interpreter: a shim in front of it costs more than the check.
python=/usr/bin/python3
[[ -x "$python" ]] || python=python3
exec "$python" "$here/check_layers.py" "$@"
