#!/usr/bin/env bash
# Checks that no pipeline of the project's shell scripts and Makefile recipes,
# in a file that sets pipefail (or one such a file sources), has a reader that
# may stop before its writer ends (awk that exits in a rule, head, grep -q or
# -m, sed's q, read, a loop that breaks): the writer then dies of SIGPIPE and
# the pipeline fails with 141, as often as the load decides. How the scripts
# are read is in scripts/check_pipes.py. Prints each such reader as
# FILE:LINE: COMMAND: WHY; exits 1 when there is one.
#
#   bash scripts/check-pipes.sh [--root DIR]
set -euo pipefail
. "$(dirname "$0")/prelude.sh"
here="$(cd "$(dirname "$0")" && pwd)"
# The system's interpreter: a shim in front of it costs more than the check.
python=/usr/bin/python3
[[ -x "$python" ]] || python=python3
exec "$python" "$here/check_pipes.py" "$@"
