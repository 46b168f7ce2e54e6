#!/usr/bin/env python3
"""Reads one family's Google Benchmark JSON output (every repetition) and writes
"family,subject,value" lines for tools/bench-ratios.awk: each benchmark's fastest repetition's
time in nanoseconds (see fastest) and,
for counters that are a family's figure rather than its time (see FIGURES), the counter's value
under the family named after both ("VertexCacheOrder" and "ACMR" give "VertexCacheOrderACMR").
A benchmark that times both sides itself in one function reports their ratio as a counter (see
PAIRED): in place of the function's own time, its subject gets the ratio of its time to the
peer's, taken side by side in each repetition, and the peer 1.

The fastest repetition and not the median: this machine's speed changes with its host for seconds
at a time, by up to half again (both sides of a family take 28 ms in one spell and 44 ms in the
next), so with three repetitions a median can fall in a slow spell on one side and a fast one on
the other. A spell only ever slows a repetition down, so the fastest one of each side is the one
least disturbed. Figures that are themselves a statistic over a run (a ratio taken side by side,
a percentile of frame times, a counter) keep the median.

JSON and not CSV: with the repetitions of a family taking turns, the first benchmark reported
need not carry every counter, and the CSV writer stops the process when a later one adds one."""
import json
import sys

SCALE = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}
# The lossy relay's offer: microseconds of the offer per message delivered within it (the rate,
# turned so that a subject's figure over its peer's is a goal to stay under).
FIGURES = ("ACMR", "MicrosecondsPerMessage")
# Families whose time is itself a statistic over the repetition's frames (their mean, their 99th
# percentile; the difference of two sides' least frames): the fastest repetition's percentile
# would understate the tail, its difference the slower side.
MEDIAN_TIMES = ("PlayerFrameTime", "SceneFrameEngineShare")
# Families that time both sides in one function: the counter with their ratio, whether it is the
# peer over ours (to be inverted), our subject and the peer. Other families use "ratio" for
# information only.
PAIRED = {
    # the direct frame over the threaded frame's period
    "BM_ThreadedFrameOverDirect": ("throughputRatio", True, "OrvexThreaded", "Direct"),
    "BM_DeviceStateCallsOverRawGL": ("ratio", False, "Orvex", "RawGL"),
    "BM_UniformUploadOverRawGL": ("ratio", False, "Orvex", "RawGL"),
    "BM_DrawImmediateOverDirectChunks": ("ratio", False, "OrvexImmediate", "DirectChunks"),
    "BM_DynamicBatchingOverOneByOne": ("ratio", False, "OrvexBatched", "OneByOne"),
    "BM_PretransformedBatchesOverOneByOne": ("ratio", False, "OrvexPretransformed", "OneByOne"),
    "BM_DynamicBatchingOverRawGL": ("ratio", False, "OrvexBatched", "RawGL"),
    # the sample game's player: its peak memory after a minute over its peak 10 s in, its batch
    # frames a second over 1,050, their processor share over a quarter, 60 Hz over its windowed rate
    "PlayerMemoryGrowth": ("ratio", False, "Orvex", "At10s"),
    "PlayerBatchFrameRate": ("ratio", False, "Orvex", "Pacing1050"),
    "PlayerBatchCpu": ("ratio", False, "Orvex", "QuarterProcessor"),
    "PlayerWindowedFrameRate": ("ratio", False, "Orvex", "Display60Hz"),
}


def split_name(name):
    part = name.split("/")
    family = part[0]
    subject = part[1] if len(part) > 1 else ""
    # families run at several thread counts keep them apart
    for piece in part[2:]:
        if piece.startswith("threads:") and not family.endswith("Threads"):
            subject += "@" + piece[len("threads:"):]
    return family, subject


def fastest(report):
    """The least real time of each benchmark's repetitions, in nanoseconds, by name."""
    best = {}
    for run in report.get("benchmarks", []):
        if run.get("run_type") != "iteration" or run.get("error_occurred"):
            continue
        time = float(run["real_time"]) * SCALE[run["time_unit"]]
        name = run.get("run_name", run["name"])
        best[name] = min(time, best.get(name, time))
    return best


def rows(report):
    best = fastest(report)
    for run in report.get("benchmarks", []):
        if run.get("run_type") != "aggregate" or run.get("aggregate_name") != "median":
            continue
        if run.get("error_occurred"):
            continue
        name = run.get("run_name") or run["name"][: -len("_median")]
        family, subject = split_name(name)
        counter, inverted, mine, peer = PAIRED.get(family, ("", False, "", ""))
        value = float(run.get(counter, 0) or 0) if counter else 0.0
        if value > 0:
            yield "%s,%s,%.6g" % (family, mine, 1.0 / value if inverted else value)
            yield "%s,%s,1" % (family, peer)
        elif family in MEDIAN_TIMES or name not in best:
            yield "%s,%s,%.6g" % (family, subject, float(run["real_time"]) * SCALE[run["time_unit"]])
        else:
            yield "%s,%s,%.6g" % (family, subject, best[name])
        for counter in FIGURES:
            if counter in run:
                yield "%s%s,%s,%.6g" % (family, counter, subject, float(run[counter]))


def main(paths):
    for path in paths:
        with open(path) as handle:
            text = handle.read()
        if not text.strip():
            continue
        for line in rows(json.loads(text)):
            print(line)


if __name__ == "__main__":
    main(sys.argv[1:])
