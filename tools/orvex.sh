#!/usr/bin/env bash
# Set-up, build and run for a fresh Debian 12 machine (run as root).
#   tools/orvex.sh run    install what is missing, build, run the sample game the build makes headless
#                         (-batchmode) until Ctrl-C or, after ORVEX_RUN_SECONDS (10), SIGTERM; its
#                         images go into ORVEX_SAMPLE_OUTPUT (the build folder), its screenshots
#                         into the game's data folder and are copied there too; its sound into
#                         ORVEX_AUDIO_WAV (the build folder's Audio.wav)
#   tools/orvex.sh test   install what is missing, build, run every test
#   tools/orvex.sh sanitize  install what is missing, build the tests with ASan and UBSan into
#                         build-sanitize (benchmarks off) and run every test; a UBSan report fails
#                         its test
#   tools/orvex.sh tsan   install what is missing, build the foundation tests with ThreadSanitizer
#                         into build-tsan (benchmarks off) and run the allocator, lock-free
#                         stack and queue, job-queue and threaded-stream-buffer suites, then the
#                         GI kit's solves and the GI runtime's worker thread group, eight times
#                         over (--gtest_repeat=8), and the procedural-material system's suites
#                         four times; a report fails the run
#   tools/orvex.sh fuzz   also install clang's fuzzer runtime, build the fuzz targets with clang under
#                         ASan and UBSan into build-fuzz, run each for ORVEX_FUZZ_SECONDS (60)
#   tools/orvex.sh fuzz-build  build the fuzz targets with clang, UBSan and the fuzzer's
#                         instrumentation at -O0 without debug information into build-fuzz-check,
#                         and run none (CI: they must compile and link)
#   tools/orvex.sh mutate install what is missing, build, then run the player on ORVEX_MUTATE_RUNS (300)
#                         seeded mutations of the sample game's four data files (tools/mutate.py:
#                         ORVEX_MUTATE_FIRST_SEED, 1; ORVEX_JOBS players at a time) and print a summary
#                         of exit codes, signals and hangs; a signal, a hang or an exit 1 without a
#                         reason fails it
#   tools/orvex.sh bench  install what is missing, build, run every benchmark family in processes
#                         of its own (ORVEX_BENCH_PROCESSES, 3; the fastest of 3 repetitions in
#                         each, then the median over the processes) and write Benchmarks/results/<machine>/ with
#                         the ratio of each of our subjects to each peer (ORVEX_BENCH_MACHINE names
#                         the machine folder; ORVEX_BENCH_REPETITIONS, 3; single-thread families
#                         pinned to processor ORVEX_BENCH_CPU, the last one); with
#                         ORVEX_BENCH_FAMILIES (a pattern of family names, "A|B") only those
#                         families run, and their rows are printed instead of written
#   tools/orvex.sh box2d  install what is missing and fetch, check, unpack and patch the Box2D
#                         source (every other command does this first); ORVEX_CACHE_DIR
#                         ($HOME/.cache/orvex) holds it, outside the checkout
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake ninja-build g++ ccache pkg-config libgtest-dev libgmock-dev libbenchmark-dev uuid-dev
          libsparsehash-dev libimath-dev libglm-dev libtbb-dev libmono-2.0-dev libmonoboehm-2.0-dev mono-mcs
          libegl-dev libgl-dev libegl-mesa0 libgl1-mesa-dri libglew-dev
          libssl-dev libpng-dev libjpeg62-turbo-dev libmimalloc-dev libjemalloc-dev
          libcurl4-openssl-dev ca-certificates python3 openssl lzma-dev liblzma-dev iproute2
          xvfb x11-utils libx11-dev
          libevdev-dev libxrandr-dev libxkbcommon-dev xkb-data
          libxfixes-dev libxcursor-dev libsquish-dev libstb-dev flex bison
          pngcheck libspng-dev libturbojpeg0-dev
          libxxhash-dev libopencv-imgproc-dev zlib1g-dev
          libgmp-dev libfreetype-dev fonts-dejavu-core fonts-dejavu-extra fonts-liberation2
          libbullet-dev dpkg-dev patch libbox2d-dev libsdl2-dev libasound2-dev libglu1-mesa-dev libnoise-dev
          libsndfile1-dev libvorbis-dev libogg-dev libmpg123-dev libopenmpt-dev vorbis-tools lame libkissfft-dev
          libtheora-dev libv4l-dev libgeos-dev)
if [ "${1:-test}" = fuzz ] || [ "${1:-test}" = fuzz-build ]; then
    packages+=(clang libclang-rt-14-dev)
fi
if [ "${1:-test}" = bench ]; then
    # The blitter benchmarks', the vertex-cache benchmark's, the probe walk's, the GUI buttons' and
    # the GI solve's and the navigation carving's peers.
    packages+=(libpixman-1-dev libmeshoptimizer-dev libcgal-dev libimgui-dev libeigen3-dev libpolyclipping-dev)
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

# Box2D: Debian's source package, its original tarball checked against the digest kept here,
# unpacked and patched from External/Box2D/ into a folder named after the patches. The machine's
# package sources stay as they are: apt reads a source list, lists and cache of its own.
box2d_version=2.4.1-3
box2d_orig=box2d_2.4.1.orig.tar.gz
box2d_orig_sha256=d6b4650ff897ee1ead27cf77a5933ea197cbeef6705638dd181adc2e816b23c2
box2d_cache=${ORVEX_CACHE_DIR:-$HOME/.cache/orvex}
box2d_patches=$(cat External/Box2D/*.patch | sha256sum | cut -c1-16)
box2d_source=$box2d_cache/box2d-$box2d_version-$box2d_patches
if [ ! -f "$box2d_source/.orvex-patched" ]; then
    # A folder of this process's own: checkouts side by side may fetch at the same time.
    fetch="$box2d_cache/box2d-fetch.$$"
    rm -rf "$fetch"
    mkdir -p "$fetch/lists/partial" "$fetch/cache/archives/partial" "$fetch/files"
    echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main" \
        >"$fetch/sources.list"
    apt_private=(-o "Dir::Etc::SourceList=$fetch/sources.list" -o Dir::Etc::SourceParts=/nonexistent
                 -o "Dir::State::Lists=$fetch/lists" -o "Dir::Cache=$fetch/cache" -o APT::Sandbox::User=root)
    apt-get "${apt_private[@]}" -qq update
    (cd "$fetch/files" && apt-get "${apt_private[@]}" -qq source --download-only "box2d=$box2d_version")
    echo "$box2d_orig_sha256  $fetch/files/$box2d_orig" | sha256sum --check --status ||
        { echo "tools/orvex.sh: $box2d_orig does not have the expected SHA-256" >&2; exit 1; }
    # apt has checked every file against the signed index; the .dsc's own signature needs a
    # maintainers' keyring that the machine lacks.
    dpkg-source --no-check -x "$fetch/files/box2d_$box2d_version.dsc" "$fetch/source" >/dev/null
    for patch in External/Box2D/*.patch; do
        patch -d "$fetch/source" -p1 --quiet --forward <"$patch"
    done
    echo "$box2d_patches" >"$fetch/source/.orvex-patched"
    [ -f "$box2d_source/.orvex-patched" ] || { rm -rf "$box2d_source"; mv "$fetch/source" "$box2d_source"; }
    rm -rf "$fetch"
fi
[ "${1:-test}" = box2d ] && exit 0

export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}
# Paths below the source root are hashed relative to it and the working folder is not hashed, so a
# clone at another path (CI's fresh checkout) hits what an earlier clone compiled. The precompiled
# headers need ccache's leave to ignore their timestamps and the compiler's built-in macros.
export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}
if [ "${1:-test}" = fuzz ] || [ "${1:-test}" = fuzz-build ]; then
    fuzzbuild=${ORVEX_FUZZ_BUILD_DIR:-build-fuzz}
    options=()
    if [ "$1" = fuzz-build ]; then
        # Compiled and linked only. UBSan's checks are what once kept the targets from linking
        # (their type-information references); ASan names nothing of ours, and with it, the
        # optimiser and debug information left out, a cold build takes under half the time (113 s
        # against 243 s for -O1 with both sanitizers, on two processors).
        fuzzbuild=${ORVEX_FUZZ_BUILD_DIR:-build-fuzz-check}
        options=(-DCMAKE_C_FLAGS_RELWITHDEBINFO="-O0 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O0 -DNDEBUG"
                 -DORVEX_DEBUG_INFO= -DORVEX_FUZZ_SANITIZERS=undefined)
    fi
    cmake -S . -B "$fuzzbuild" -G Ninja -DORVEX_BOX2D_SOURCE="$box2d_source" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
        -DCMAKE_CXX_COMPILER=clang++ -DORVEX_FUZZ=ON -DORVEX_BUILD_TESTS=OFF -DORVEX_BUILD_BENCHMARKS=OFF \
        -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache "${options[@]}" >/dev/null
    targets=(TransferFuzzer SerializedFileFuzzer ArchiveFuzzer WebStreamFuzzer LevelDataFuzzer ShaderParseFuzzer
             ComputeShaderFuzzer MeshFuzzer FontFuzzer InstalledFontFuzzer LoadImageFuzzer LightProbesFuzzer
             LightmapSettingsFuzzer RichTextFuzzer OcclusionTomeFuzzer GIDataFuzzer BitStreamFuzzer
             PacketLoggerFuzzer StringCompressorFuzzer DatagramFuzzer ReliabilityLayerFuzzer CookedMeshFuzzer
             PeerOfflineFuzzer StatePackingFuzzer RPCFuzzer TableFuzzer EngineMessageFuzzer ScriptRPCFuzzer
             NatMessageFuzzer MasterServerFuzzer)
    cmake --build "$fuzzbuild" -j "${ORVEX_JOBS:-$(nproc)}" --target "${targets[@]}"
    [ "$1" = fuzz-build ] && exit 0
    # ASan holds freed blocks back (256 MB by default) to catch late uses: the targets that free
    # the most grew to that much in a minute, which hid any real growth. A smaller hold still
    # catches a use soon after the free.
    export ASAN_OPTIONS=${ASAN_OPTIONS:-quarantine_size_mb=64}
    for target in "${targets[@]}"; do
        mkdir -p "$fuzzbuild/corpus/$target"
        # Seeds written by the project's own writers, where a target has them; the installed
        # fonts themselves for the installed-font target.
        seeds=()
        [ -d "Tests/Fuzz/seeds/$target" ] && seeds=("Tests/Fuzz/seeds/$target")
        [ "$target" = InstalledFontFuzzer ] && seeds=(/usr/share/fonts/truetype/dejavu)
        "$fuzzbuild/Tests/Fuzz/$target" -max_total_time="${ORVEX_FUZZ_SECONDS:-60}" -timeout=10 -rss_limit_mb=2048 \
            -artifact_prefix="$fuzzbuild/" "$fuzzbuild/corpus/$target" "${seeds[@]}"
    done
    exit 0
fi

# Rendering runs headless on Mesa's software rasteriser.
export LIBGL_ALWAYS_SOFTWARE=1 MESA_SHADER_CACHE_DISABLE=true

if [ "${1:-test}" = sanitize ]; then
    sanbuild=${ORVEX_SANITIZE_BUILD_DIR:-build-sanitize}
    cmake -S . -B "$sanbuild" -G Ninja -DORVEX_BOX2D_SOURCE="$box2d_source" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVEX_SANITIZE=address,undefined \
        -DORVEX_BUILD_BENCHMARKS=OFF -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache >/dev/null
    cmake --build "$sanbuild" -j "$(nproc)"
    # UBSan only prints by default: halting makes a report fail the test that caused it.
    export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
    ctest --test-dir "$sanbuild" --output-on-failure -j "$(nproc)" --timeout 600
    exit 0
fi

if [ "${1:-test}" = tsan ]; then
    tsanbuild=${ORVEX_TSAN_BUILD_DIR:-build-tsan}
    cmake -S . -B "$tsanbuild" -G Ninja -DORVEX_BOX2D_SOURCE="$box2d_source" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVEX_SANITIZE=thread \
        -DORVEX_BUILD_BENCHMARKS=OFF -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache >/dev/null
    cmake --build "$tsanbuild" -j "$(nproc)" --target FoundationTests
    # The suites whose code shares memory between threads; death tests fork and are left out.
    suites='BucketAllocator.*:OrvexDefaultAllocator.*:BaseAllocator.*:DebugAllocator.*:DualThread*.*'
    suites+=':DynamicHeapAllocator.*:LimitedSystemHeap.*:MemoryLabels.*:MemoryManager.*:StackAllocator*.*'
    suites+=':TLSAllocator.*:TLSF.*:ThreadsafeLinearAllocator.*:AtomicStack.*:AtomicQueue.*:AtomicList.*'
    suites+=':*JobQueue*:*JobFence*:*JobBatchDispatcher*:ThreadedStreamBuffer.*'
    export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}
    "$tsanbuild/FoundationTests" --gtest_filter="$suites:-*DeathTest*" --gtest_repeat=8 --gtest_brief=1
    # The GI kit's solves share only the task index between the workers of a thread group.
    cmake --build "$tsanbuild" -j "$(nproc)" --target GIKitTests
    "$tsanbuild/GIKitTests" --gtest_filter='GIKitSolve.*' --gtest_repeat=8 --gtest_brief=1
    # The runtime's worker threads hand tasks over through two semaphores a thread, no mutex.
    cmake --build "$tsanbuild" -j "$(nproc)" --target GITests
    "$tsanbuild/GITests" --gtest_filter='HLRTThreadGroup*.*' --gtest_repeat=8 --gtest_brief=1
    # The procedural-material system hands materials between its thread and the main thread.
    cmake --build "$tsanbuild" -j "$(nproc)" --target ProceduralMaterialTests
    "$tsanbuild/ProceduralMaterialTests" --gtest_filter='ProceduralGeneration*.*:ProceduralLifecycle*.*' \
        --gtest_repeat=4 --gtest_brief=1
    # Animators step in jobs, one animator per job, sharing only their read-only constants.
    cmake --build "$tsanbuild" -j "$(nproc)" --target AnimationRuntimeTests
    "$tsanbuild/AnimationRuntimeTests" --gtest_filter='AvatarPipelineTests.Jobs*' --gtest_repeat=4 --gtest_brief=1
    # The transport's peer: the user's thread, its update thread and one receive thread a socket.
    cmake --build "$tsanbuild" -j "$(nproc)" --target TransportTests
    "$tsanbuild/TransportTests" --gtest_filter='RakPeer*:RPCByName*:ConnectionManagement*:PeerSettings*:PeerPlugin*:LightweightDatabase*' --gtest_brief=1
    # The crowd's phases run as jobs over ranges of agents, each job writing only its own.
    cmake --build "$tsanbuild" -j "$(nproc)" --target NavigationTests
    "$tsanbuild/NavigationTests" --gtest_filter='CrowdUpdateTests.*' --gtest_repeat=4 --gtest_brief=1
    exit 0
fi

build=${ORVEX_BUILD_DIR:-build}
# ORVEX_JOBS caps the build and test parallelism (several checkouts building on one machine).
jobs=${ORVEX_JOBS:-$(nproc)}
# Each command builds what it runs: the player and sample game always, the tests for test, the
# benchmarks only for bench (a tenth of a cold build that the test run never uses).
case "${1:-test}" in
    run) targets=(-DORVEX_BUILD_TESTS=OFF -DORVEX_BUILD_BENCHMARKS=OFF) ;;
    bench) targets=(-DORVEX_BUILD_TESTS=OFF -DORVEX_BUILD_BENCHMARKS=ON) ;;
    *) targets=(-DORVEX_BUILD_TESTS=ON -DORVEX_BUILD_BENCHMARKS=OFF) ;;
esac
cmake -S . -B "$build" -G Ninja -DORVEX_BOX2D_SOURCE="$box2d_source" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${targets[@]}" -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
    -DCMAKE_C_COMPILER_LAUNCHER=ccache >/dev/null
cmake --build "$build" -j "$jobs"

case "${1:-test}" in
    run)
        # The player quits cleanly on SIGTERM and on Ctrl-C (SIGINT) and exits 0. The script's
        # checker.png and tint.png go beside the build's game unless ORVEX_SAMPLE_OUTPUT says otherwise.
        # The sound goes into a WAV file beside the build's game (no sound device needed).
        # The driver keeps the shaders it compiled in a cache inside the build, as a player's own
        # machine keeps them: llvmpipe compiles each variant when it is first drawn, seconds of
        # the first start-up, which later runs read back instead.
        # The multiplayer pair: this run hosts on a free port of the loopback and, a second later, a
        # client joins from a bundle of links in build/Client with its own home, output folder and
        # sound file; its lines go to build/Client/out.txt.
        port=$(python3 -c 'import socket; s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
        client=$(cd "$build" && pwd)/Client
        rm -rf "$client"
        mkdir -p "$client/home"
        cp -rs "$(cd "$build" && pwd)/Game.app" "$client/Game.app"
        (sleep 1
         MESA_SHADER_CACHE_DISABLE=false MESA_SHADER_CACHE_DIR=$(cd "$build" && pwd)/mesa-shader-cache HOME="$client/home" \
             ORVEX_AUDIO_WAV="$client/Audio.wav" ORVEX_SAMPLE_OUTPUT="$client" ORVEX_SAMPLE_PORT=$port \
             ORVEX_NETWORK_BIND_ADDRESS=127.0.0.1 timeout --preserve-status -s TERM "${ORVEX_RUN_SECONDS:-10}" \
             "$client/Game.app/Contents/MacOS/OrvexPlayer" -batchmode -connect 127.0.0.1 >"$client/out.txt" 2>&1) &
        MESA_SHADER_CACHE_DISABLE=false MESA_SHADER_CACHE_DIR=$(cd "$build" && pwd)/mesa-shader-cache \
        ORVEX_AUDIO_WAV=${ORVEX_AUDIO_WAV:-$(cd "$build" && pwd)/Audio.wav} ORVEX_SAMPLE_PORT=$port \
            ORVEX_NETWORK_BIND_ADDRESS=127.0.0.1 ORVEX_SAMPLE_OUTPUT=${ORVEX_SAMPLE_OUTPUT:-$build} \
            timeout --preserve-status -s TERM "${ORVEX_RUN_SECONDS:-10}" \
            "$build/Game.app/Contents/MacOS/OrvexPlayer" -batchmode
        wait || true
        # The script's screenshots are written into the data folder; shown beside the build's game.
        for shot in "$build"/Game.app/Contents/Data/*.png; do
            if [ -f "$shot" ]; then
                cp "$shot" "$build/"
            fi
        done
        ;;
    test)
        ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 120
        ;;
    mutate)
        python3 tools/mutate.py --build "$build" --runs "${ORVEX_MUTATE_RUNS:-300}" \
            --first-seed "${ORVEX_MUTATE_FIRST_SEED:-1}" --jobs "$jobs"
        ;;
    bench)
        machine=${ORVEX_BENCH_MACHINE:-cpp-$(nproc)core}
        out="Benchmarks/results/$machine"
        only=${ORVEX_BENCH_FAMILIES:-}
        [ -n "$only" ] || mkdir -p "$out"
        raw=$(mktemp)
        report=$(mktemp)
        trap 'rm -f "$raw" "$report"' EXIT
        processes=${ORVEX_BENCH_PROCESSES:-3}
        repetitions=${ORVEX_BENCH_REPETITIONS:-3}
        # Single-thread families run on this one processor, so that their rows of different runs
        # compare (this machine's processors run at different speeds from one to the next).
        pin_cpu=${ORVEX_BENCH_CPU:-$(($(nproc) - 1))}
        # Families that run more than one thread (job-queue workers, a render or loading thread,
        # the software rasteriser's threads) run on every processor.
        threaded=$(grep -v '^#' Benchmarks/threaded-families.txt | paste -sd'|')
        processors=$(nproc)
        # Peers built on OpenMP (libsquish) get one thread, as our subjects have (nproc obeys it
        # too, hence the count above).
        export OMP_NUM_THREADS=1
        speeds() { awk -F: '/^cpu MHz/ { printf "%s%.0f", n++ ? " " : "", $2 } END { print " MHz" }' /proc/cpuinfo; }
        load_before=$(uptime)
        speeds_before=$(speeds)
        started=$(date -u '+%Y-%m-%d %H:%M')
        failed=()
        # Every family of every benchmark executable the build made (one per subsystem that has
        # benchmarks), each in a process of its own: nothing one family leaves running (worker
        # threads, pools, caches) reaches the next.
        runs=()
        for exe in $(cd "$build" && ls -1 | grep -E '^[A-Za-z0-9]+Benchmarks$'); do
            # The engine's start-up lines (the managed runtime's version, the files it unloads)
            # share standard output with the list: only lines that are names count.
            for family in $("$build/$exe" --benchmark_list_tests 2>/dev/null |
                grep -E '^[A-Za-z_][A-Za-z0-9_]*(/[^[:space:]]*)?$' | cut -d/ -f1 | awk '!seen[$0]++'); do
                [[ -n "$only" && ! "$family" =~ ^($only)$ ]] && continue
                runs+=("$exe $family")
            done
        done
        # Where a process lands (its addresses, its processors) moves some families by a fifth
        # from one process to the next, and this machine's speed changes for minutes at a time:
        # each family runs in several processes, one per round over every family, so that its
        # processes lie far apart in time, and keeps their median. Within a process the
        # repetitions of subjects and peers take turns in random order, so that a short slow spell
        # falls on both sides alike.
        for process in $(seq "$processes"); do
            for run in "${runs[@]}"; do
                exe=${run% *}
                family=${run#* }
                pin=(taskset -c "$pin_cpu")
                [[ "$family" =~ ^($threaded)$ ]] && pin=()
                echo "== $exe $family ($process)${pin:+ on processor $pin_cpu}" >&2
                # A family that crashes loses its rows (marked missing), not the whole run's.
                # The report goes to a file of its own: the engine logs to standard output.
                if ! "${pin[@]}" "$build/$exe" --benchmark_filter="^$family(/.*)?$" --benchmark_repetitions="$repetitions" \
                    --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=false \
                    --benchmark_out="$report" --benchmark_out_format=json >/dev/null 2>&1 ||
                    ! python3 tools/bench-rows.py "$report" >>"$raw"; then
                    echo "== $exe $family ($process) failed" >&2
                    failed+=("$exe $family")
                fi
            done
        done
        if [ -n "$only" ]; then
            # A run of some families (a re-run of the ones behind their goals, say): their rows,
            # and the machine's record stays as it is.
            awk -f tools/bench-ratios.awk Benchmarks/goals.csv "$raw" | awk -F, '$8 != "missing"'
            [ "${#failed[@]}" -eq 0 ]
            exit
        fi
        load_after=$(uptime)
        speeds_after=$(speeds)
        awk -f tools/bench-ratios.awk Benchmarks/goals.csv "$raw" >"$out/results.csv"
        # Notes written by hand about earlier runs follow the generated part and are kept.
        notes=""
        [ -f "$out/README.md" ] && notes=$(sed -n '/^## Notes/,$p' "$out/README.md")
        {
            echo "# Benchmark results: $machine"
            echo
            echo "- Machine: $processors processors, $(awk '/MemTotal/ { printf "%.0f GiB", $2 / 1048576 }' /proc/meminfo), $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
            echo "- Processor speeds before (one per processor): $speeds_before"
            echo "- Processor speeds after: $speeds_after"
            echo "- Compiler: $(c++ --version | head -1)"
            echo "- Flags: CMake RelWithDebInfo (-O2 -g -DNDEBUG) with -ffp-contract=off -fcheck-new -pthread -mcx16"
            # A run past midnight names its end's day too.
            finished=$(date -u '+%H:%M')
            [ "$(date -u '+%Y-%m-%d')" = "${started%% *}" ] || finished=$(date -u '+%Y-%m-%d %H:%M')
            echo "- Run: \`tools/orvex.sh bench\` from $started to $finished UTC, every family in processes of its own ($processes each, one per round over every family), the fastest of $repetitions repetitions in each (subjects and peers taking turns in random order; the median for ratios taken side by side and for frame-time statistics) and the median over the processes; single-thread families pinned to processor $pin_cpu (\`taskset\`), the families of \`Benchmarks/threaded-families.txt\` on every processor; OpenMP peers on one thread"
            echo "- Load before: $load_before"
            echo "- Load after: $load_after"
            if [ "${#failed[@]}" -gt 0 ]; then
                echo "- Processes that failed (their rows are missing): $(printf '%s; ' "${failed[@]}" | sed 's/; $//')"
            fi
            echo
            echo "results.csv: time of each Orvex subject, the peer's time in the same run and their ratio, with the goal where one is set (Benchmarks/goals.csv) and its note; a goal with no measurement in the run has a row marked \"missing\". Families whose figure is not a time (a counter such as ACMR) have their own rows, named after the family and the counter."
            if [ -n "$notes" ]; then
                echo
                echo "$notes"
            fi
        } >"$out/README.md"
        awk -F, '{ printf "%-24s %-16s %12s  %-16s %12s %8s %6s %7s %s\n", $1, $2, $3, $4, $5, $6, $7, $8, $9 }' "$out/results.csv"
        [ "${#failed[@]}" -eq 0 ]
        ;;
    *)
        echo "usage: $0 run|test|mutate|bench|fuzz|fuzz-build|sanitize|tsan" >&2
        exit 2
        ;;
esac
