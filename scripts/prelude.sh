# shellcheck shell=bash
# Sourced by every script that stops at its first error (set -e), just after
# its `set`: a script that ends so says where and on what, named by its file,
# never with a bare exit status:
#
#   soak.sh: line 59: `grep -q '^ *Test *#'` exited 141 (SIGPIPE; the
#   pipeline's commands exited 141 0)
#
# The functions, subshells and command substitutions of the script keep the
# trap (set -E). A command whose failure is meant says nothing: one in the
# condition of an if, a while or an until, one before a && or ||, one after
# a !, one run where the script has set +e, and one in a command
# substitution (which runs without -e; the command it is part of ends the
# script, and says so).
set -E

prelude_ended() {
  [[ $- == *e* ]] || return 0
  local rc=$1 statuses=$2 file=${3##*/} line=$4 command=$5 how=""
  if [ "$rc" -gt 128 ] && how=$(kill -l $((rc - 128)) 2>/dev/null); then
    how="SIG$how"
  else
    how=""
  fi
  if [ "${statuses// /}" != "$statuses" ]; then
    how="${how:+$how; }the pipeline's commands exited $statuses"
  fi
  printf '%s: line %s: `%s` exited %s%s\n' "$file" "$line" "$command" "$rc" "${how:+ ($how)}" >&2
}
trap 'prelude_ended "$?" "${PIPESTATUS[*]}" "${BASH_SOURCE[0]:-$0}" "$LINENO" "$BASH_COMMAND"' ERR
