#!/usr/bin/env bash
# The pipes check (scripts/check-pipes.sh) on a planted tree of its own: every
# reader that may stop before its writer ends, in a file that sets pipefail,
# is named at its line, marked "# PIPE" below: awk that exits in a rule (or
# in BEGIN, or takes nextfile), head, grep -q, --quiet, -m, --max-count and
# -l, sed's q and Q, read, a group that reads one line, a loop that breaks,
# exits or returns, and true; as the last command or one in the middle,
# behind |& and a wrapper (env, command, timeout), in an if's condition, on
# the line after the pipe, in a command substitution (in double quotes and
# backquotes too), a process substitution, a function, the script `bash -c`
# and `sh -c` run, a file a pipefail script sources, a script named by its
# first line alone (.ci/run), and the Makefile's recipes (their continuation
# lines and $$ included). What reads to the end is not named: awk that exits
# in END or prints "exit", grep -c, grep into /dev/null, grep -e -q, sed -n
# 1p and an s or y command holding a q, tail, a loop that reads every line,
# head as the writer, a here-string, the patterns of case and [[ ]], here
# documents, comments and quoted text, a file that sets no pipefail and none
# sources, make's $(shell ...), and the build trees and hidden folders. The
# tree without the named readers passes.
# Then the prelude (scripts/prelude.sh): a script that ends on an error says
# its file, line and command with the status (a signal's name and a
# pipeline's statuses with it), also from inside a function (of its own or
# of a file it sources) and for an assignment from a command substitution; a failure that is meant (if, ||,
# !, set +e, a command substitution's, a function called in an if) says
# nothing.
#
#   bash tests/scripts/check_pipes_test.sh
set -euo pipefail
. "$(dirname "$0")/../../scripts/prelude.sh"
. "$(dirname "$0")/in_run_folder.sh"
check="$root/scripts/check-pipes.sh"
failed=0
fail() { echo "check_pipes_test: $*" >&2; failed=1; }

planted=$tree/planted
mkdir -p "$planted"/{scripts,.ci,build,build-asan,.hidden,other}

cat >"$planted/scripts/flagged.sh" <<'SH'
#!/usr/bin/env bash
set -euo pipefail
. "$(dirname "$0")/lib.sh"
seq 100 | awk '{ print; exit }'  # PIPE
first=$(seq 100 | awk -v n=1 'NR == n { print $1; exit }')  # PIPE
seq 100 | awk 'BEGIN { exit }'  # PIPE
seq 100 | awk '/5/ { nextfile }'  # PIPE
seq 100 | head -n 1  # PIPE
seq 100 | head -1 | cat  # PIPE
if seq 100 | grep -q 5; then :; fi  # PIPE
seq 100 | grep -qF 5  # PIPE
seq 100 | grep -Eq '5|6'  # PIPE
seq 100 | grep --quiet 5  # PIPE
seq 100 | grep -m1 5  # PIPE
seq 100 | grep -e 5 -m 1  # PIPE
seq 100 | grep --max-count=1 5  # PIPE
seq 100 | grep -l 5  # PIPE
seq 100 | sed q  # PIPE
seq 100 | sed 5q  # PIPE
seq 100 | sed -n '1{p;q}'  # PIPE
seq 100 | sed -e 's/1/one/' -e '/x/Q'  # PIPE
seq 100 | read -r x  # PIPE
seq 100 | { read -r x; echo "$x"; }  # PIPE
seq 100 | while read -r x; do [ "$x" != 5 ] || break; done  # PIPE
seq 100 | while read -r x; do if [ "$x" = 5 ]; then exit 0; fi; done  # PIPE
f() { seq 100 | until ! read -r x; do return 0; done; }  # PIPE
echo "first: $(seq 100 | head -n 1)"  # PIPE
echo "first: `seq 100 | head -n 1`"  # PIPE
diff <(seq 100 | head -n 1) /dev/null || true  # PIPE
bash -c 'seq 100 | head -n 1'  # PIPE
sh -c "seq 100 | grep -q \"5\""  # PIPE
setsid bash -ec 'seq 100 | head -n 1'  # PIPE
seq 100 |
  head -n 1  # PIPE
seq 100 |& head -n 1  # PIPE
seq 100 | LC_ALL=C grep -q 5  # PIPE
seq 100 | command head -n 1  # PIPE
seq 100 | env LC_ALL=C timeout 5 head -n 1  # PIPE
seq 100 | true  # PIPE
SH
cat >"$planted/scripts/lib.sh" <<'SH'
# Sourced by flagged.sh, which sets pipefail.
first_line() { seq 100 | head -n 1; }  # PIPE
SH
cat >"$planted/scripts/reads-all.sh" <<'SH'
#!/usr/bin/env bash
set -euo pipefail
seq 100 | awk '{ n++ } END { print n; exit }'
seq 100 | awk 'NR == 1 && !seen { first = $0; seen = 1 } END { print first }'
seq 100 | awk '{ print "exit" }'
seq 100 | awk '/exit/ { n++ } END { exit n == 0 }'
seq 100 | grep -c 5
seq 100 | grep 5 >/dev/null
seq 100 | grep -v -e -q
seq 100 | grep -E 'q|m'
seq 100 | sed -n 1p
seq 100 | sed 's/q/Q/; y/q/r/'
seq 100 | sed -e 's/;q/; q/'
seq 100 | sed -n '/quit/p'
seq 100 | sed '$d'
seq 100 | tail -n 1
seq 100 | sort | uniq -c | cut -c1-5
seq 100 | while read -r x; do echo "$x" || true; done
head -n 1 /etc/hostname | cat
grep -q 5 <<<"$(seq 100)"
seq 100 >/dev/null || head -n 1 /etc/hostname
case ${1:-} in grep|head) echo named ;; *) ;; esac
[[ ${1:-} =~ ^(a|head)$ ]] || true
cat <<'EOF'
seq 100 | head -n 1
EOF
cat <<-EOF
	seq 100 | head -n 1
	EOF
# seq 100 | head -n 1
echo 'seq 100 | head -n 1' "seq 100 | grep -q 1"
x=$(seq 100); first=${x%%$'\n'*}
SH
cat >"$planted/scripts/no-pipefail.sh" <<'SH'
#!/usr/bin/env bash
set -eu
seq 100 | head -n 1
SH
cat >"$planted/.ci/run" <<'SH'
#!/usr/bin/env bash
set -euo pipefail
seq 100 | head -n 1  # PIPE
SH
# shellcheck disable=SC2016 # make's references and the shell's, as written
printf '%s\n' \
  'FIRST := $(shell seq 3 | head -n 1)' \
  'all:' \
  $'\tseq 100 | tail -n 1' \
  'run: SHELL := /bin/bash' \
  'run:' \
  $'\t@set -o pipefail; \\' \
  $'\t  seq 100 | \\' \
  $'\t  head -n 1  # PIPE' \
  $'\tx=$$(seq 100 | grep -m1 $(FIRST)); echo "$$x"  # PIPE' \
  $'\tseq 100 | grep -c $(FIRST)' >"$planted/Makefile"
# Not read: the build trees and hidden folders.
touch "$planted/other/CMakeCache.txt"
for f in build/in-build.sh build-asan/in-build.sh .hidden/hidden.sh other/in-tree.sh; do
  printf '%s\n' 'set -euo pipefail' 'seq 100 | head -n 1' >"$planted/$f"
done

expected=$(cd "$planted" && grep -rn '# PIPE' . | cut -d: -f1,2 | sed 's|^\./||' | sort)
rc=0
said=$(bash "$check" --root "$planted" 2>"$tree/check-said") || rc=$?
got=$(cut -d: -f1,2 <<<"$said" | sort)
[ "$rc" = 1 ] || fail "the planted tree exited $rc, not 1: $(cat "$tree/check-said")"
if [ "$got" != "$expected" ]; then
  fail "the planted tree's report differs (- expected, + reported):
$(diff <(printf '%s\n' "$expected") <(printf '%s\n' "$got") | grep '^[<>]' | sed 's/^</-/; s/^>/+/' || true)"
fi
grep -qF "scripts/flagged.sh:4: awk '{ print; exit }': awk exits in a rule before the end" <<<"$said" ||
  fail "the report names no reader by its words and why: $said"
grep -qF "SIGPIPE (141)" "$tree/check-said" || fail "the check says nothing of SIGPIPE: $(cat "$tree/check-said")"

# The tree without the files that hold the readers passes.
rm "$planted/scripts/flagged.sh" "$planted/scripts/lib.sh" "$planted/.ci/run" "$planted/Makefile"
if ! said=$(bash "$check" --root "$planted" 2>&1); then
  fail "the tree with no early reader failed: $said"
fi

# The prelude. Each script is a row: its body, and what it says on its error
# output ("" for nothing); LINE stands for the line the row marks with "#<".
prelude="$root/scripts/prelude.sh"
printf '%s\n' 'helper() {' '  false' '}' >"$tree/helper.sh"
pipeline_said="the pipeline's commands exited 141 0"
# shellcheck disable=SC2016 # the rows' scripts, expanded where they run
rows=(
  'seq 100000 | awk "{ print; exit }" >/dev/null  #<'
  'ends.sh: line LINE: `awk "{ print; exit }" > /dev/null` exited 141 (SIGPIPE; '"$pipeline_said)"
  'first=$(seq 100000 | head -n 1)  #<'
  'ends.sh: line LINE: `first=$(seq 100000 | head -n 1)` exited 141 (SIGPIPE)'
  'inner() {
  false  #<
}
inner'
  'ends.sh: line LINE: `false` exited 1'
  'if false; then :; fi
false || true
! false
x=$(false; echo meant)
set +e; false; set -e
meant() { false; echo "$x"; }
if meant; then :; fi
exit 0'
  ''
  ". '$tree/helper.sh'
helper"
  'helper.sh: line 2: `false` exited 1'
)
for ((k = 0; k < ${#rows[@]}; k += 2)); do
  body=${rows[k]} want=${rows[k + 1]}
  printf '%s\n' 'set -euo pipefail' ". '$prelude'" "$body" >"$tree/ends.sh"
  line=$(grep -n '#<' "$tree/ends.sh" | cut -d: -f1 || true)
  want=${want//LINE/$line}
  rc=0
  got=$(bash "$tree/ends.sh" 2>&1 >/dev/null) || rc=$?
  if [ "$got" != "$want" ]; then
    fail "the prelude's script (exit $rc)
$body
said '$got', not '$want'"
  fi
done

[ $failed = 0 ] && echo "check_pipes_test: passed"
exit $failed
