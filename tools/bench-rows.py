#!/usr/bin/env python3
"""Reads one family's Google Benchmark JSON output (medians of repetitions) and writes
"family,subject,value" lines for tools/bench-ratios.awk: each median's time in nanoseconds and,
for counters that are a family's figure rather than its time (see FIGURES), the counter's value
under the family named after both ("VertexCacheOrder" and "ACMR" give "VertexCacheOrderACMR").
A benchmark that times both sides itself in one function reports their ratio as a counter (see
PAIRED): in place of the function's own time, its subject gets the ratio of its time to the
peer's, taken side by side in each repetition, and the peer 1.

JSON and not CSV: with the repetitions of a family taking turns, the first benchmark reported
need not carry every counter, and the CSV writer stops the process when a later one adds one."""
import json
import sys

SCALE = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}
FIGURES = ("ACMR",)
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
}


def rows(report):
    for run in report.get("benchmarks", []):
        if run.get("run_type") != "aggregate" or run.get("aggregate_name") != "median":
            continue
        if run.get("error_occurred"):
            continue
        name = run["name"]
        if name.endswith("_median"):
            name = name[: -len("_median")]
        part = name.split("/")
        family = part[0]
        subject = part[1] if len(part) > 1 else ""
        # families run at several thread counts keep them apart
        for piece in part[2:]:
            if piece.startswith("threads:") and not family.endswith("Threads"):
                subject += "@" + piece[len("threads:"):]
        counter, inverted, mine, peer = PAIRED.get(family, ("", False, "", ""))
        value = float(run.get(counter, 0) or 0) if counter else 0.0
        if value > 0:
            yield "%s,%s,%.6g" % (family, mine, 1.0 / value if inverted else value)
            yield "%s,%s,1" % (family, peer)
        else:
            yield "%s,%s,%.6g" % (family, subject, float(run["real_time"]) * SCALE[run["time_unit"]])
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
