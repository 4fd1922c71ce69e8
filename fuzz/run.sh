#!/bin/sh
# run.sh FUZZER SECONDS: fuzzes for SECONDS from the committed corpus (seeds and
# every input that once failed) and the build's own, which keeps what it finds.
# A failing input lands in the build's findings/; add it to fuzz/corpus/ once fixed.
set -e
fuzzer=$1
name=${fuzzer##*/fuzz_}
build=$(dirname "$fuzzer")
mkdir -p "$build/corpus/$name" "$build/findings"
exec "$fuzzer" -max_total_time="$2" -timeout=5 -print_final_stats=1 \
    -artifact_prefix="$build/findings/$name-" "$build/corpus/$name" "$(dirname "$0")/corpus/$name"
