#!/usr/bin/env bash
# Set-up, build and run for a fresh Debian 12 machine (run as root).
#   tools/orvex.sh run    install what is missing, build, start the player in batch mode (for now it
#                         starts the memory manager and threads, prints the allocator overview, exits)
#   tools/orvex.sh test   install what is missing, build, run every test
#   tools/orvex.sh fuzz   also install clang's fuzzer runtime, build the fuzz targets with clang under
#                         ASan and UBSan into build-fuzz, run each for ORVEX_FUZZ_SECONDS (60)
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake ninja-build g++ ccache pkg-config libgtest-dev libgmock-dev libbenchmark-dev uuid-dev
          libsparsehash-dev libimath-dev libglm-dev libtbb-dev libmono-2.0-dev libmonoboehm-2.0-dev mono-mcs
          libegl-dev libgl-dev libegl-mesa0 libgl1-mesa-dri libglew-dev
          libssl-dev)
if [ "${1:-test}" = fuzz ]; then
    packages+=(clang libclang-rt-14-dev)
fi
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get -o DPkg::Lock::Timeout=600 update -qq
    apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"
fi

export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}
if [ "${1:-test}" = fuzz ]; then
    fuzzbuild=${ORVEX_FUZZ_BUILD_DIR:-build-fuzz}
    cmake -S . -B "$fuzzbuild" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
        -DCMAKE_CXX_COMPILER=clang++ -DORVEX_FUZZ=ON -DORVEX_BUILD_TESTS=OFF -DORVEX_BUILD_BENCHMARKS=OFF \
        -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache >/dev/null
    cmake --build "$fuzzbuild" -j "$(nproc)" --target TransferFuzzer
    for target in TransferFuzzer; do
        mkdir -p "$fuzzbuild/corpus/$target"
        "$fuzzbuild/Tests/Fuzz/$target" -max_total_time="${ORVEX_FUZZ_SECONDS:-60}" -timeout=10 -rss_limit_mb=2048 \
            -artifact_prefix="$fuzzbuild/" "$fuzzbuild/corpus/$target"
    done
    exit 0
fi

# Rendering runs headless on Mesa's software rasteriser.
export LIBGL_ALWAYS_SOFTWARE=1 MESA_SHADER_CACHE_DISABLE=true

build=${ORVEX_BUILD_DIR:-build}
jobs=$(nproc)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache >/dev/null
cmake --build "$build" -j "$jobs"

case "${1:-test}" in
    run)
        "$build/OrvexPlayer" -batchmode
        ;;
    test)
        ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 120
        ;;
    *)
        echo "usage: $0 run|test|fuzz" >&2
        exit 2
        ;;
esac
