# Reads one family's Google Benchmark CSV (medians of repetitions) and writes "family,subject,value"
# lines for tools/bench-ratios.awk: each median's time in nanoseconds and, for counters that are a
# family's figure rather than its time (see figure[] below), the counter's value under the family
# named after both ("VertexCacheOrder" and "ACMR" give "VertexCacheOrderACMR"). A benchmark that
# times both sides itself in one function reports their ratio as a counter (see paired[] below):
# in place of the function's own time, its subject gets the ratio of its time to the peer's, taken
# side by side in each repetition, and the peer 1.
BEGIN {
    FS = ","
    scale["ns"] = 1; scale["us"] = 1e3; scale["ms"] = 1e6; scale["s"] = 1e9
    figure["ACMR"] = 1
    # the direct frame over the threaded frame's period: the threaded subject's time is its inverse
    paired["throughputRatio"] = "OrvexThreaded,Direct"
}
$1 == "name" {
    for (i = 1; i <= NF; ++i) {
        column = $i
        gsub(/"/, "", column)
        if (column in figure) figureColumn[i] = column
        if (column in paired) pairedColumn[i] = column
    }
    next
}
{ gsub(/"/, "", $1) }
$1 ~ /_median$/ {
    sub(/_median$/, "", $1)
    n = split($1, part, "/")
    subject = part[2]
    # families run at several thread counts keep them apart
    for (i = 3; i <= n; ++i) if (part[i] ~ /^threads:/ && part[1] !~ /Threads$/) subject = subject "@" substr(part[i], 9)
    pairs = 0
    for (i in pairedColumn) if ($i + 0 > 0) {
        split(paired[pairedColumn[i]], sides, ",")
        printf "%s,%s,%.6g\n%s,%s,1\n", part[1], sides[1], 1 / $i, part[1], sides[2]
        ++pairs
    }
    if (!pairs) printf "%s,%s,%.6g\n", part[1], subject, $3 * scale[$5]
    for (i in figureColumn) if ($i != "") printf "%s%s,%s,%.6g\n", part[1], figureColumn[i], subject, $i
}
