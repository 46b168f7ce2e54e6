# Reads the goals (family,subject,peer,goal,note) and then lines "family,subject,time_ns" of a bench
# run, where a subject timed in several processes has a line from each; writes the result CSV:
# every Orvex subject, at the median of its times, against every peer of its family (and against
# another Orvex subject where a goal names that pair), and a row
# marked "missing" for every goal the run did not measure. The note says why a goal stands where
# it does (a floor the algorithm sets, measured); it has no commas.
BEGIN { FS = ","; OFS = "," }
FNR == 1 && NR != 1 { goalsDone = 1 }
!goalsDone {
    if (FNR > 1) {
        goal[$1 SUBSEP $2 SUBSEP $3] = $4
        note[$1 SUBSEP $2 SUBSEP $3] = $5
        goalOrder[++goalCount] = $1 SUBSEP $2 SUBSEP $3
    }
    next
}
{
    if (!($1 in seen)) { seen[$1] = 1; families[++familyCount] = $1 }
    if (!(($1 SUBSEP $2) in index_of)) {
        key = $1 SUBSEP (++count[$1])
        index_of[$1 SUBSEP $2] = key
        subject[key] = $2
    }
    key = index_of[$1 SUBSEP $2]
    samples[key SUBSEP (++sampleCount[key])] = $3 + 0
}
function median(key,    n, i, j, v, sorted) {
    n = sampleCount[key]
    for (i = 1; i <= n; ++i) {
        v = samples[key SUBSEP i]
        for (j = i - 1; j >= 1 && sorted[j] > v; --j) sorted[j + 1] = sorted[j]
        sorted[j + 1] = v
    }
    return n % 2 ? sorted[(n + 1) / 2] : (sorted[n / 2] + sorted[n / 2 + 1]) / 2
}
function suffix(name,    at) {
    at = index(name, "@")
    return at ? substr(name, at) : ""
}
END {
    for (key in sampleCount) time[key] = median(key)
    print "family,subject,time_ns,peer,peer_time_ns,ratio,goal,met,note"
    for (f = 1; f <= familyCount; ++f) {
        family = families[f]
        for (i = 1; i <= count[family]; ++i) {
            s = subject[family SUBSEP i]
            if (s !~ /^Orvex/) continue
            peers = 0
            for (j = 1; j <= count[family]; ++j) {
                p = subject[family SUBSEP j]
                # a goal row may bound one of our subjects by another of ours (a packed read
                # beside the plain one)
                if (p ~ /^Orvex/ && !((family SUBSEP s SUBSEP p) in goal)) continue
                # subjects run at a given size ("@n") meet only the peer of the same size
                if (suffix(s) != suffix(p)) continue
                ++peers
                ratio = time[family SUBSEP i] / time[family SUBSEP j]
                g = goal[family SUBSEP s SUBSEP p]
                met = g == "" ? "" : (ratio <= g + 0 ? "yes" : "no")
                written[family SUBSEP s SUBSEP p] = 1
                printf "%s,%s,%.6g,%s,%.6g,%.3f,%s,%s,%s\n", family, s, time[family SUBSEP i], p, time[family SUBSEP j], ratio, g, met, note[family SUBSEP s SUBSEP p]
            }
            if (peers == 0)
                printf "%s,%s,%.6g,,,,,,\n", family, s, time[family SUBSEP i]
        }
    }
    for (k = 1; k <= goalCount; ++k) {
        if (goalOrder[k] in written) continue
        split(goalOrder[k], g3, SUBSEP)
        printf "%s,%s,,%s,,,%s,missing,%s\n", g3[1], g3[2], g3[3], goal[goalOrder[k]], note[goalOrder[k]]
    }
}
