#!/usr/bin/env python3
"""Seeded mutations of the sample game's data files, each run by the built player.

Every run copies the sample game, changes one of its four data files as its seed says, starts the
player headless, asks it to quit (SIGTERM) once it has drawn a few frames or after a while, and
records how it ended: its exit code, the signal that ended it, or a hang (still alive some seconds
after the quit request, then killed). The summary counts each; a signal, a hang, an exit code
other than 0 and 1, or an exit 1 whose output names neither the file nor what failed in it makes
the tool exit 1. A seed replays exactly: --seeds 14 runs seed 14 alone. The seeds that once found
a fault (REGRESSION_SEEDS) run with every range.

    tools/mutate.py [--runs N] [--first-seed S | --seeds 3,14] [--build build] [--jobs 3]
"""
import argparse
import os
import random
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import threading
import time

FILES = ["mainData", "level0", "sharedassets0.assets", "sharedassets1.assets"]
# Besides the file's own name, the lines that say which part of a file failed: the global
# managers are read from "mainData".
REASONS = {"mainData": ["global game manager"]}
READY_LINE = "Update 3\n"
# Seeds that once found a fault, run with every range of seeds (not with --seeds): 266 swaps two
# transforms of "mainData" into a father cycle that hung the start-up.
REGRESSION_SEEDS = [266]
# Values that sizes, counts, references and floats go wrong with.
INTERESTING32 = [0, 1, 0xFFFFFFFF, 0x7FFFFFFF, 0x80000000, 0x0000FFFF, 0x10000]
INTERESTING_FLOATS = [0.0, -1.0, 1e-30, 1e30, float("inf"), float("-inf"), float("nan")]


def object_table(data):
    """(start, size) of each object's data in a serialized file as the sample tool writes it
    (format 14, little-endian metadata, no type list); empty when the file is not of that form."""
    if len(data) < 20 or data[11] != 14:
        return []
    _, _, _, data_offset = struct.unpack(">IIII", data[:16])
    end = data.find(b"\0", 20)
    if end < 0:
        return []
    at = end + 1 + 4 + 1
    if at + 8 > len(data) or struct.unpack_from("<I", data, at)[0] != 0:
        return []
    count = struct.unpack_from("<I", data, at + 4)[0]
    at += 8
    objects = []
    for _ in range(min(count, 4096)):
        at = (at + 3) & ~3
        if at + 24 > len(data):
            return []
        _, offset, size = struct.unpack_from("<qII", data, at)
        if data_offset + offset + size <= len(data):
            objects.append((data_offset + offset, size))
        at += 24
    return objects


def mutate(data, rng):
    """The changed bytes and a one-line description."""
    data = bytearray(data)
    objects = [o for o in object_table(bytes(data)) if o[1] >= 4]
    kind = rng.choice(["byte", "byte", "byte", "word", "word", "float", "truncate", "zero", "swap", "copy"])
    if kind == "byte":
        at = rng.randrange(len(data))
        value = rng.randrange(256)
        data[at] = value
        return bytes(data), "byte %d := 0x%02x" % (at, value)
    if kind in ("word", "float") and len(data) >= 4:
        start, size = rng.choice(objects) if objects else (0, len(data))
        at = start + 4 * rng.randrange(max(1, size // 4))
        at = min(at, len(data) - 4)
        if kind == "word":
            value = rng.choice(INTERESTING32)
            struct.pack_into("<I", data, at, value)
            return bytes(data), "word at %d := 0x%08x" % (at, value)
        value = rng.choice(INTERESTING_FLOATS)
        struct.pack_into("<f", data, at, value)
        return bytes(data), "float at %d := %r" % (at, value)
    if kind == "truncate":
        size = rng.randrange(len(data))
        return bytes(data[:size]), "truncated to %d bytes" % size
    if kind == "zero":
        at = rng.randrange(len(data))
        size = min(rng.choice([4, 16, 64, 256]), len(data) - at)
        data[at:at + size] = bytes(size)
        return bytes(data), "%d bytes zeroed at %d" % (size, at)
    if kind == "swap" and len(objects) >= 2:
        (a, a_size), (b, b_size) = rng.sample(objects, 2)
        size = min(a_size, b_size)
        first, second = bytes(data[a:a + size]), bytes(data[b:b + size])
        data[a:a + size], data[b:b + size] = second, first
        return bytes(data), "object blocks at %d and %d swapped (%d bytes)" % (a, b, size)
    # copy: a range repeated over another
    size = rng.choice([4, 8, 16, 64])
    source = rng.randrange(max(1, len(data) - size))
    target = rng.randrange(max(1, len(data) - size))
    data[target:target + size] = data[source:source + size]
    return bytes(data), "%d bytes from %d copied to %d" % (size, source, target)


def run_one(seed, options, work):
    rng = random.Random(seed)
    name = rng.choice(FILES)
    folder = os.path.join(work, "seed-%d" % seed)
    bundle = os.path.join(folder, "Game.app")
    os.makedirs(os.path.join(bundle, "Contents", "MacOS"))
    os.symlink(os.path.abspath(options.player), os.path.join(bundle, "Contents", "MacOS", "OrvexPlayer"))
    shutil.copytree(os.path.join(options.game, "Contents", "Data"), os.path.join(bundle, "Contents", "Data"))
    path = os.path.join(bundle, "Contents", "Data", name)
    with open(path, "rb") as f:
        original = f.read()
    changed, description = mutate(original, rng)
    with open(path, "wb") as f:
        f.write(changed)
    home = os.path.join(folder, "home")
    os.makedirs(home)
    # The sample script's images go into the run's folder, whatever the mutation did to the paths.
    env = dict(os.environ, HOME=home, LIBGL_ALWAYS_SOFTWARE="1", MESA_SHADER_CACHE_DISABLE="true",
               ORVEX_SAMPLE_OUTPUT=folder)
    env.pop("DISPLAY", None)
    out_path = os.path.join(folder, "output.txt")
    with open(out_path, "wb") as out:
        player = subprocess.Popen([os.path.join(bundle, "Contents", "MacOS", "OrvexPlayer"), "-batchmode"],
                                  stdout=out, stderr=subprocess.STDOUT, env=env, cwd=folder)
        start = time.monotonic()
        while player.poll() is None and time.monotonic() - start < options.ready_seconds:
            with open(out_path, "rb") as f:
                if READY_LINE.encode() in f.read():
                    break
            time.sleep(0.05)
        asked = player.poll() is None
        if asked:
            player.send_signal(signal.SIGTERM)
        try:
            player.wait(timeout=options.quit_seconds)
            hang = False
        except subprocess.TimeoutExpired:
            hang = True
            player.kill()
            player.wait()
    with open(out_path, "rb") as f:
        output = f.read().decode("utf-8", "replace")
    code = player.returncode
    if hang:
        outcome = "hang"
    elif code < 0:
        outcome = "signal %d" % -code
    else:
        outcome = "exit %d" % code
    bad = hang or code < 0 or code not in (0, 1)
    if code == 1 and not any(reason in output for reason in REASONS.get(name, []) + [name]):
        outcome += " (no reason)"
        bad = True
    if not bad and not options.keep:
        shutil.rmtree(folder, ignore_errors=True)
    last = [line for line in output.splitlines() if line.strip()][-1:] or [""]
    return {"seed": seed, "file": name, "change": description, "outcome": outcome, "bad": bad,
            "last": last[0][:120], "folder": folder}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--runs", type=int, default=300)
    parser.add_argument("--first-seed", type=int, default=1)
    parser.add_argument("--seeds", help="comma-separated seeds, instead of --runs and --first-seed")
    parser.add_argument("--build", default="build", help="build folder holding OrvexPlayer and Game.app")
    parser.add_argument("--player", help="player executable (default: BUILD/OrvexPlayer)")
    parser.add_argument("--jobs", type=int, default=3)
    parser.add_argument("--ready-seconds", type=float, default=10.0, help="longest wait for the frames")
    # A normal quit takes some 2.5 s: the managed runtime waits 2 s for its finalizer thread.
    parser.add_argument("--quit-seconds", type=float, default=8.0, help="longest wait after SIGTERM")
    parser.add_argument("--keep", action="store_true", help="keep every run's folder, not only the bad ones")
    options = parser.parse_args()
    options.player = options.player or os.path.join(options.build, "OrvexPlayer")
    options.game = os.path.join(options.build, "Game.app")
    if not os.access(options.player, os.X_OK) or not os.path.isdir(os.path.join(options.game, "Contents", "Data")):
        print("mutate: no built player or sample game in %s" % options.build, file=sys.stderr)
        return 2
    seeds = ([int(s) for s in options.seeds.split(",")] if options.seeds
             else list(range(options.first_seed, options.first_seed + options.runs)))
    label = options.seeds or "%d-%d" % (seeds[0], seeds[-1])
    if not options.seeds:
        extra = [s for s in REGRESSION_SEEDS if s not in seeds]
        seeds += extra
        label += "".join(", %d" % s for s in extra)

    work = tempfile.mkdtemp(prefix="orvex-mutate-")
    results = []
    lock = threading.Lock()
    pending = list(seeds)

    def worker():
        while True:
            with lock:
                if not pending:
                    return
                seed = pending.pop(0)
            result = run_one(seed, options, work)
            with lock:
                results.append(result)
                if result["bad"]:
                    print("seed %d: %s: %s -> %s; last line: %s" % (result["seed"], result["file"],
                          result["change"], result["outcome"], result["last"]), flush=True)

    threads = [threading.Thread(target=worker) for _ in range(max(1, options.jobs))]
    for t in threads:
        t.start()
    for t in threads:
        t.join()

    results.sort(key=lambda r: r["seed"])
    counts = {}
    for r in results:
        counts[r["outcome"]] = counts.get(r["outcome"], 0) + 1
    bad = [r for r in results if r["bad"]]
    print("%d runs (seeds %s): %s" % (len(results), label,
                                      ", ".join("%s: %d" % (k, counts[k]) for k in sorted(counts))))
    print("signals: %d, hangs: %d, exits without a reason or other codes: %d" % (
        sum(r["outcome"].startswith("signal") for r in results), sum(r["outcome"] == "hang" for r in results),
        sum(r["bad"] and not r["outcome"].startswith(("signal", "hang")) for r in results)))
    if bad:
        print("bad runs kept in %s" % work)
    elif not options.keep:
        shutil.rmtree(work, ignore_errors=True)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
