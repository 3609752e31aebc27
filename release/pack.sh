#!/bin/sh
# Packs the release for players: "Nimbora 11 demo <version>.zip" with the program, the read-me
# beside this script and SHA256SUMS for the program, and beside the zip SHA256SUMS for the zip, in
# the output folder: each checks what lies beside it. The same program, version and time give the
# same zip, byte for byte.
#   pack.sh PROGRAM VERSION TIME OUTPUT-FOLDER    (TIME in seconds since 1970, for the entries)
set -eu
[ $# -eq 4 ] || { sed -n '2,5p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }
program=$1 version=$2 time=$3 output=$4
here=$(cd "$(dirname "$0")" && pwd)
product_name="Nimbora 11 demo.exe"
zip_name="Nimbora 11 demo $version.zip"

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
cp "$program" "$stage/$product_name"
# Notepad on older Windows shows a file with Unix line ends as one long line.
sed 's/\r*$/\r/' "$here/Read me.txt" > "$stage/Read me.txt"
(cd "$stage" && sha256sum "$product_name") | sed 's/$/\r/' > "$stage/SHA256SUMS"

# A zip records each entry's time and, from Unix, its permissions: both fixed here. The time
# is stored without a time zone, so it is written in UTC; -X leaves out Unix owners and the
# extra time fields.
entries="$product_name|Read me.txt|SHA256SUMS"
(IFS='|'; cd "$stage" && chmod 644 $entries && TZ=UTC0 touch -d "@$time" $entries)
mkdir -p "$output"
output=$(cd "$output" && pwd)
rm -f "$output/$zip_name"
(IFS='|'; cd "$stage" && TZ=UTC0 zip -q -X -9 "$output/$zip_name" $entries)

(cd "$output" && sha256sum "$zip_name") > "$stage/sums"
mv "$stage/sums" "$output/SHA256SUMS"
echo "$output/$zip_name"
