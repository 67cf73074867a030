#!/usr/bin/env bash
# Runs the tests of test programs of build/tsan (the thread-sanitizer build),
# each test in a process of its own as CTest does, and lists the races whose
# two accesses both lie in our own code (src/ or tests/); races with one side
# inside a library are left to that library. Exits 1 when there is one, or
# when a test fails. Not part of `make test`: the sanitizer slows the programs
# down and cannot see the locks inside the toolkit, the bus library or GLib.
#   scripts/tsan.sh platform box ...   (the folders of tests/; JOBS=n at once)
set -uo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
reports="$root/build/tsan/reports"
rm -rf "$reports"
mkdir -p "$reports"
export root reports

run_one() {
  local name=$1 test=$2
  cd "$root/build/tsan" && QT_QPA_PLATFORM=offscreen \
    TSAN_OPTIONS="log_path=$reports/$name exitcode=0 second_deadlock_stack=1 ${TSAN_OPTIONS:-}" \
    "./tests_$name" --gtest_filter="$test" > "$reports/$name.${test//\//_}.out" 2>&1
  grep -q '^\[  PASSED  \] 1 test' "$reports/$name.${test//\//_}.out" || echo "tsan: failed: tests_$name $test"
}
export -f run_one

failed=0
for name in "$@"; do
  echo "tsan: tests_$name"
  "$root/build/tsan/tests_$name" --gtest_list_tests |
    awk '/^[^ ]/ { suite = $1; next } { print suite $1 }' |
    xargs -P "${JOBS:-4}" -I{} bash -c 'run_one "$0" "$1"' "$name" {} | tee -a "$reports/failed"
done
[ -s "$reports/failed" ] && failed=1

# One line per report whose two accesses are both made by our code: the first
# frame of each that is neither the sanitizer's nor a header's inline code
# lies in src/ or tests/ (a frame in a library makes the access the library's).
ours=$(cat "$reports"/*.[0-9]* 2>/dev/null | awk -v src="$root/" '
  function flush() {
    if (race && n >= 2 && at[1] != "" && at[2] != "") print at[1] "  vs  " at[2]
    race = 0; n = 0; delete at; delete decided; inaccess = 0
  }
  /^WARNING: ThreadSanitizer: (data race|heap-use-after-free)/ { flush(); race = 1; next }
  /^==================/ { flush(); next }
  /^  (Read|Write|Atomic|Previous)/ { n++; at[n] = ""; decided[n] = 0; inaccess = 1; next }
  /^  [A-Z]/ { inaccess = 0; next }
  inaccess && !decided[n] && /failed to restore/ { decided[n] = 1; next }
  inaccess && !decided[n] && /#[0-9]+ / {
    if ($0 ~ /libsanitizer|\(libtsan/) next
    file = ""
    for (i = 3; i <= NF; i++) if ($i ~ /^\//) { file = $i; break }
    if (file ~ /^\/usr\/include\// || (file == "" && $0 ~ /\((tests_|zorim)/)) next
    decided[n] = 1
    if (index(file, src) == 1 && file !~ /\/build\//) at[n] = substr(file, length(src) + 1)
  }
  END { flush() }' | sort | uniq -c | sort -rn)

if [ -n "$ours" ]; then
  echo "tsan: races between our own accesses (reports in $reports):"
  echo "$ours"
  exit 1
fi
echo "tsan: no race between our own accesses"
exit $failed
