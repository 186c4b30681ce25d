#!/usr/bin/env bash
# install-deps.sh against stand-ins for dpkg-query, apt-get and id (root), each
# driven by files in the row's folder:
# - Another install holding the package lock is waited for, said once, and
#   what it left missing is installed after it.
# - Another install that installed everything meanwhile ends the wait, with
#   nothing more installed.
# - Any other failure of apt-get ends the script at once, with apt's words.
# - With every package in place, apt-get is never called.
#
#   bash tests/scripts/install_deps_test.sh
set -euo pipefail
. "$(dirname "$0")/in_run_folder.sh"
failed=0
fail() { echo "install_deps_test: $*" >&2; failed=1; }

bin=$tree/bin
mkdir -p "$bin" "$tree/scripts"
cp "$root/scripts/install-deps.sh" "$root/scripts/prelude.sh" "$tree/scripts/"
# Installed packages are the files of $tree/installed; `all` stands for all.
cat >"$bin/dpkg-query" <<'STUB'
#!/usr/bin/env bash
p=${!#}
if [ -e "$STATE/installed/all" ] || [ -e "$STATE/installed/$p" ]; then echo "install ok installed"; else exit 1; fi
STUB
# Each call takes the next line of $STATE/plan: `lock` (another holds the
# lock), `lock-then-done` (another holds it and installs everything), `fail`
# (another error), `ok` (installs what it is asked).
cat >"$bin/apt-get" <<'STUB'
#!/usr/bin/env bash
case " $* " in *" update "*) exit 0 ;; esac
echo "$*" >>"$STATE/calls"
n=$(wc -l <"$STATE/calls")
step=$(sed -n "${n}p" "$STATE/plan")
case "$step" in
lock) echo "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 1 (apt-get)" >&2; exit 100 ;;
lock-then-done) touch "$STATE/installed/all"; echo "E: Could not get lock /var/lib/apt/lists/lock." >&2; exit 100 ;;
fail) echo "E: Unable to locate package cc65" >&2; exit 100 ;;
*) touch "$STATE/installed/all"; echo "installed" ;;
esac
STUB
printf '#!/usr/bin/env bash\n[ "$1" = -u ] && echo 0 || exec /usr/bin/id "$@"\n' >"$bin/id"
printf '#!/usr/bin/env bash\n' >"$bin/sleep"
chmod +x "$bin"/*

# A row: the plan (apt-get's answers, one per install), the exit code wanted,
# how many installs were tried, and words the output must hold (or "").
row() {
  local name=$1 plan=$2 want_rc=$3 want_installs=$4 words=$5 st=$tree/$1 rc=0 out installs
  mkdir -p "$st/installed"
  : >"$st/calls"
  printf '%s\n' $plan >"$st/plan"
  [ "$plan" != none ] || touch "$st/installed/all"
  out=$(STATE=$st PATH="$bin:$PATH" bash "$tree/scripts/install-deps.sh" test 2>&1) || rc=$?
  installs=$(grep -c ' install ' "$st/calls" || true)
  [ "$rc" = "$want_rc" ] || fail "$name: exit $rc, wanted $want_rc: $out"
  [ "$installs" = "$want_installs" ] || fail "$name: $installs installs tried, wanted $want_installs"
  [ -z "$words" ] || [[ $out == *"$words"* ]] || fail "$name: the output lacks '$words': $out"
  local said
  said=$(grep -c "waiting for it" <<<"$out" || true)
  [ "$said" -le 1 ] || fail "$name: the wait was said $said times"
}
#   name            plan                    rc   installs  words
row waits-then-installs "lock lock ok"      0    3  "another install holds the package lock; waiting for it"
row other-installed     "lock-then-done"    0    1  "waiting for it"
row other-failure       "fail ok"           100  1  "Unable to locate package cc65"
row nothing-missing     "none"              0    0  ""

[ "$failed" = 0 ] && echo "install_deps_test: every row passed"
exit "$failed"
