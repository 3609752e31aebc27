#!/bin/sh
# Packs a program as a release twice, from inputs with different file times, and checks what a
# player gets: the same zip both times, exactly the program, the read-me and the program's sum
# with Windows line ends, entries dated at the given time, and sums that check the zip where it is
# published and the program where it is unpacked, each as it stands.
#   check-release-zip.sh PACK-SCRIPT PROGRAM
set -eu
pack=$1 program=$2
version=1.2.3.4
time=1700000000  # 2023-11-14 22:13:20 UTC: even seconds, as a zip keeps them
zip_name="Nimbora 11 demo $version.zip"
fail() { echo "$*" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Two copies of the program and of the release folder, with other file times and permissions,
# packed in two time zones far apart.
for run in first second; do
    mkdir -p "$work/$run/release"
    cp "$program" "$work/$run/program.exe"
    cp "$(dirname "$pack")/pack.sh" "$(dirname "$pack")/Read me.txt" "$work/$run/release/"
done
touch -d @1000000000 "$work/first/program.exe" "$work/first/release/Read me.txt"
touch -d @1600000000 "$work/second/program.exe" "$work/second/release/Read me.txt"
chmod 755 "$work/first/program.exe"
chmod 600 "$work/second/program.exe" "$work/second/release/Read me.txt"
TZ=EAST-10 sh "$work/first/release/pack.sh" "$work/first/program.exe" "$version" "$time" "$work/first/out" >/dev/null
TZ=WEST+7 sh "$work/second/release/pack.sh" "$work/second/program.exe" "$version" "$time" "$work/second/out" >/dev/null
cmp "$work/first/out/$zip_name" "$work/second/out/$zip_name" || fail "the zip differs between two runs"
cmp "$work/first/out/SHA256SUMS" "$work/second/out/SHA256SUMS" || fail "SHA256SUMS differs between two runs"
out=$work/first/out

entries=$(unzip -Z1 "$out/$zip_name")
[ "$entries" = "Nimbora 11 demo.exe
Read me.txt
SHA256SUMS" ] || fail "the zip holds: $entries"
expected_time=$(TZ=UTC0 date -d "@$time" +%Y%m%d.%H%M%S)
times=$(unzip -Z -T "$out/$zip_name" | awk '/^-/ {print $7}' | sort -u)
[ "$times" = "$expected_time" ] || fail "entry times $times, not $expected_time"
# Extra fields would carry the packer's user and group ids.
extra=$(unzip -Z -v "$out/$zip_name" | awk '/length of extra field:/ && $5 != 0')
[ -z "$extra" ] || fail "entries carry extra fields"

unzip -q "$out/$zip_name" -d "$work/unpacked"
cmp "$program" "$work/unpacked/Nimbora 11 demo.exe" || fail "the unpacked program differs from the one packed"
readme="$work/unpacked/Read me.txt"
[ -s "$readme" ] || fail "the read-me is empty"
cmp -s "$(dirname "$pack")/Read me.txt" "$readme" && fail "the read-me was packed with Unix line ends"
tr -d '\r' < "$readme" | cmp -s - "$(dirname "$pack")/Read me.txt" || fail "the read-me's text changed in packing"
[ "$(grep -c "$(printf '\r')\$" "$readme")" -eq "$(wc -l < "$readme")" ] && [ -z "$(tail -c 1 "$readme")" ] ||
    fail "a line of the read-me does not end with CR LF"
! LC_ALL=C grep -q "$(printf '[^\t\r -~]')" "$readme" || fail "the read-me is not plain ASCII"

[ "$(ls "$out")" = "$zip_name
SHA256SUMS" ] || fail "the release folder holds: $(ls "$out")"
[ "$(cut -d' ' -f3- "$out/SHA256SUMS")" = "$zip_name" ] || fail "the published SHA256SUMS should list the zip alone"
(cd "$out" && sha256sum --quiet --check --strict SHA256SUMS) || fail "the published folder does not check as it stands"
sums="$work/unpacked/SHA256SUMS"
[ "$(tr -d '\r' < "$sums" | cut -d' ' -f3-)" = "Nimbora 11 demo.exe" ] || fail "the zip's SHA256SUMS should list the program alone"
[ "$(grep -c "$(printf '\r')\$" "$sums")" -eq 1 ] || fail "the zip's SHA256SUMS does not end its line with CR LF"
(cd "$work/unpacked" && sha256sum --quiet --check --strict SHA256SUMS) || fail "the unpacked program does not check as it stands"
echo "$zip_name: reproducible; $(echo "$entries" | tr '\n' ',' | sed 's/,$//'); sums match"
