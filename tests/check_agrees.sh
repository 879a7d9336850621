#!/usr/bin/env bash
# tavorin-check's verdict against tavorin's own, file by file:
#   check_agrees.sh TOP MUTANTS 'TAVORIN_COMMAND' 'CHECK_COMMAND'
# Over every input of the case folders, the fuzzer's seeds (and its corpus,
# where TAVORIN_FUZZ_CORPUS names folders of one), and MUTANTS mutated copies
# of each small one (characters changed, dropped and added, lines doubled,
# dropped and lengthened, the file cut short): tavorin runs, then the check,
# and tavorin exits 2 exactly when the check gives a [tavorin] error, its
# summary saying "tavorin rejects it" then and "tavorin converts it" after a
# status of 0; the check writes no file.  Every report must be in the check's form, in line order, the
# check's status 1 when it gives an error, 0 when not.
set -u
. "$(dirname "${BASH_SOURCE[0]}")/bounded.sh"
top=$1 mutants=$2
read -r -a tavorin <<< "$3"
read -r -a check <<< "$4"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/inputs" "$work/run"
n=0
add() { n=$((n + 1)); cp "$1" "$work/inputs/$n.s19"; }
for dir in "$top"/tests/cases/*/ "$top"/tests/check_cases/*/; do
    if [ -f "$dir/generate.sh" ]; then
        rm -rf "$work/gen" && cp -R "$dir" "$work/gen" && (cd "$work/gen" && bash generate.sh >/dev/null 2>&1)
        dir=$work/gen
    fi
    for f in "$dir"/*.s19; do
        case $(basename "$f") in expected.s19 | before.s19) continue ;; esac
        [ -f "$f" ] && [ ! -L "$f" ] && [ "$(stat -c %s "$f")" -lt 4000000 ] && add "$f"
    done
done
for types in s2 s3 mix; do
    bash "$top/bench/make_input.sh" $types 16 shuffled 80 > "$work/seed.s19" && add "$work/seed.s19"
done
for corpus in ${TAVORIN_FUZZ_CORPUS:-}; do
    for f in "$corpus"/*; do [ -f "$f" ] && add "$f"; done
done
bases=$n
# Mutants, the same every run (seeded).
for ((i = 1; i <= bases; i++)); do
    f=$work/inputs/$i.s19
    [ "$(stat -c %s "$f")" -le 65536 ] || continue
    for ((m = 1; m <= mutants; m++)); do
        n=$((n + 1))
        perl -e '
            srand($ARGV[1]);
            local $/; open(my $in, "<:raw", $ARGV[0]) or die; my $s = <$in>;
            my @chars = (split(//, "S0123456789ABCDEFaf g"), "\0", "\r", "\n", "\x1a", "\t");
            for (1 .. 1 + int(rand(3))) {
                my $len = length($s); my $at = $len ? int(rand($len)) : 0;
                my $op = int(rand(7));
                if ($op == 0 && $len) { substr($s, $at, 1) = $chars[int(rand(@chars))]; }
                elsif ($op == 1 && $len) { substr($s, $at, 1) = ""; }
                elsif ($op == 2) { substr($s, $at, 0) = $chars[int(rand(@chars))]; }
                elsif ($op == 3) { my @l = split(/(?<=\n)/, $s); my $k = int(rand(@l || 1)); splice(@l, $k, 0, $l[$k] // ""); $s = join("", @l); }
                elsif ($op == 4) { my @l = split(/(?<=\n)/, $s); splice(@l, int(rand(@l || 1)), 1); $s = join("", @l); }
                elsif ($op == 5) { my @l = split(/(?<=\n)/, $s); my $k = int(rand(@l || 1)); if (defined $l[$k]) { chomp(my $t = $l[$k]); $l[$k] = $t . substr("0123456789ABCDEF" x 20, 0, 150 + int(rand(100))) . "\n"; } $s = join("", @l); }
                else { $s = substr($s, 0, $at); }
            }
            print $s;' "$f" $((i * 1000 + m)) > "$work/inputs/$n.s19"
    done
done
failures=0 rejected=0 converted=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
for ((i = 1; i <= n; i++)); do
    f=$work/inputs/$i.s19
    rm -rf "$work/run" && mkdir "$work/run" && cp "$f" "$work/run/in.s19"
    (cd "$work/run" && bounded in.s19 timeout 60 "${tavorin[@]}" in.s19 > /dev/null 2>&1)
    status=$?
    rm -f "$work/run/~new.s19"
    (cd "$work/run" && exec timeout 60 "${check[@]}" in.s19) 2>&1 | head -c 4194304 > "$work/report"
    check_status=${PIPESTATUS[0]}
    [ "$(ls -A "$work/run")" = in.s19 ] || fail "input $i: the check wrote a file: $(ls -A "$work/run" | tr '\n' ' ')"
    report=$work/report
    said=0
    grep -q ' \[tavorin\]$' "$report" && said=1
    if [ "$status" = 2 ] && [ $said = 0 ]; then
        fail "input $i: tavorin rejects it, the check gives no [tavorin] error"
    elif [ "$status" != 2 ] && [ $said = 1 ]; then
        fail "input $i: tavorin exits $status, the check gives a [tavorin] error"
    fi
    [ "$status" = 2 ] && rejected=$((rejected + 1))
    [ "$status" = 0 ] && converted=$((converted + 1))
    summary=$(tail -n 1 "$report")
    case "$status:$summary" in
    2:"in.s19: "*"; tavorin rejects it at line "*) ;;
    0:"in.s19: "*"; tavorin converts it; "*) ;;
    [01]:*) [ "$status" = 1 ] || fail "input $i: status 0, summary: $summary" ;;
    *) fail "input $i: status $status, summary: $summary" ;;
    esac
    # The form, the line order, and the status.
    bad=$(head -n -1 "$report" | grep -Ev '^in\.s19:[0-9]+: (error|warning|note): .* \[[a-z-]+\]$' | head -n 1)
    [ -z "$bad" ] || fail "input $i: a line not in the check's form: $bad"
    head -n -1 "$report" | cut -d: -f2 | sort -n -c 2> /dev/null || fail "input $i: diagnostics out of line order"
    errors=0
    grep -q '^in\.s19:[0-9]*: error: ' "$report" && errors=1
    [ "$check_status" = "$errors" ] || fail "input $i: the check exits $check_status with errors=$errors"
    [ "$failures" -lt 10 ] || { echo "FAIL: stopping after 10 failures (input $i of $n)"; cp "$f" /tmp/check-agrees-failing.s19; exit 1; }
done
echo "$n inputs ($bases and $((n - bases)) mutants): tavorin converted $converted, rejected $rejected"
[ $rejected -gt 0 ] && [ $converted -gt 0 ] || fail "the inputs must have both verdicts"
[ $failures = 0 ] && echo "ok: the check's verdict is tavorin's on every input"
[ $failures = 0 ]
