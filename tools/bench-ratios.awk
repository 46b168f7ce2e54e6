# Reads the goals (family,subject,peer,goal) and then lines "family,subject,time_ns" of one bench
# run; writes the result CSV: every Orvex subject against every peer of its family.
BEGIN { FS = ","; OFS = "," }
FNR == 1 && NR != 1 { goalsDone = 1 }
!goalsDone { if (FNR > 1) goal[$1 SUBSEP $2 SUBSEP $3] = $4; next }
{
    if (!($1 in seen)) { seen[$1] = 1; families[++familyCount] = $1 }
    key = $1 SUBSEP (++count[$1])
    subject[key] = $2; time[key] = $3
}
END {
    print "family,subject,time_ns,peer,peer_time_ns,ratio,goal,met"
    for (f = 1; f <= familyCount; ++f) {
        family = families[f]
        for (i = 1; i <= count[family]; ++i) {
            s = subject[family SUBSEP i]
            if (s !~ /^Orvex/) continue
            peers = 0
            for (j = 1; j <= count[family]; ++j) {
                p = subject[family SUBSEP j]
                if (p ~ /^Orvex/) continue
                ++peers
                ratio = time[family SUBSEP i] / time[family SUBSEP j]
                g = goal[family SUBSEP s SUBSEP p]
                met = g == "" ? "" : (ratio <= g + 0 ? "yes" : "no")
                printf "%s,%s,%.6g,%s,%.6g,%.3f,%s,%s\n", family, s, time[family SUBSEP i], p, time[family SUBSEP j], ratio, g, met
            }
            if (peers == 0)
                printf "%s,%s,%.6g,,,,,\n", family, s, time[family SUBSEP i]
        }
    }
}
