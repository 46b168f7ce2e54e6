#!/usr/bin/env bash
# Measures what a new machine's CI pays for the tree at HEAD and prints one row of the build-cost
# table (Benchmarks/results/<machine>/build.md): a clean clone, no compiler cache, held to two
# processors, `.ci/run` timed whole.
#   tools/build-cost.sh [processors]   processors to hold the run to (taskset list; default 0,1)
# Run it on a quiet machine: other work on the same host moves the figures by a fifth or more.
set -euo pipefail
cd "$(dirname "$0")/.."
cpus=${1:-0,1}
rev=$(git rev-parse --short HEAD)
# Lines of the engine's own sources (the libraries, the platform layers and the kept external code).
lines=$(git ls-files Runtime PlatformDependent prcore External | grep -E '\.(c|cpp|h|inl|l|y)$' | xargs cat | wc -l)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
git clone -q . "$work/ci"
log="$work/ci.log"
(cd "$work/ci" && CCACHE_DISABLE=1 CI=true /usr/bin/time -f "%e %U %S" -o "$work/time" taskset -c "$cpus" bash .ci/run) >"$log" 2>&1 || {
    tail -30 "$log" >&2
    echo "build-cost: .ci/run failed" >&2
    exit 1
}
read -r wall user sys <"$work/time"
tests=$(sed -n 's/^Total Test time (real) = *\([0-9.]*\) sec$/\1/p' "$log" | tail -1)
count=$(sed -n 's/.*tests passed, [0-9]* tests failed out of \([0-9]*\)$/\1/p' "$log" | tail -1)
awk -v d="$(date -u +%Y-%m-%d)" -v r="$rev" -v l="$lines" -v w="$wall" -v u="$user" -v s="$sys" -v t="$tests" -v n="$count" \
    'BEGIN { printf "| %s | %s | %d | %.0f s | %.0f s | %.0f s | %.0f s (%d tests) | %.1f s |\n", d, r, l, w, u, s, t, n, w * 10000 / l }'
