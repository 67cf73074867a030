#!/usr/bin/env bash
# Runs every fuzz target of build/fuzz for the given number of seconds each.
# Seeds come from fuzz/corpus/<name>/ and stay untouched; what the fuzzer
# learns goes to build/fuzz/corpus/<name>/, findings to build/fuzz/findings/<name>/.
set -uo pipefail

seconds=${1:-600}
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/fuzz
failed=()
for target in "$build"/fuzz_*; do
  [ -f "$target" ] && [ -x "$target" ] || continue
  name=$(basename "$target")
  name=${name#fuzz_}
  mkdir -p "$build/corpus/$name" "$build/findings/$name" "$root/fuzz/corpus/$name"
  options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
    -artifact_prefix="$build/findings/$name/")
  [ -f "$root/fuzz/$name.dict" ] && options+=(-dict="$root/fuzz/$name.dict")
  echo "fuzz: $name for $seconds s"
  if ! "$target" "${options[@]}" "$build/corpus/$name" "$root/fuzz/corpus/$name"; then
    failed+=("$name")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: findings in ${failed[*]} (see $build/findings/)" >&2
  exit 1
fi
echo "fuzz: no findings"
