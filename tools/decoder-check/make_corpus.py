#!/usr/bin/env python3
"""Makes a few hundred small JPEG files for check.sh: generated pictures (noise, gradients, stripes,
flat grey) of many sizes, compressed by cjpeg with random options (quality, chroma sampling,
greyscale or RGB, restart intervals, optimised tables, 8-bit tables, several scans), and now and
then a few stray bytes slipped in before a restart marker or the end of the image. The same files
on every run.

    python3 make_corpus.py FOLDER
"""

import random
import subprocess
import sys
import tempfile
from pathlib import Path

SAMPLINGS = ["1x1", "2x1", "1x2", "2x2", "2x1,1x1,1x1", "2x2,1x1,1x1", "1x1,1x1,1x1", "2x1,1x2,1x1",
             "1x2,1x1,2x1", "2x2,2x1,1x1"]
SCAN_SCRIPTS = ["0;\n1;\n2;\n", "0,1,2;\n", "0;\n1,2;\n", "2;\n0;\n1;\n"]


def picture(rng, width, height, grey):
    kind = rng.randrange(5)
    channels = 1 if grey else 3
    samples = bytearray()
    for y in range(height):
        for x in range(width):
            for c in range(channels):
                if kind == 0:
                    value = rng.randrange(256)
                elif kind == 1:
                    value = (x * 255 // max(width - 1, 1) + c * 40) & 255
                elif kind == 2:
                    value = 255 if (x // 3 + y // 2 + c) % 2 else 0
                elif kind == 3:
                    value = 128
                else:
                    value = max(0, min(255, (x * 7 + y * 13 + c * 50) % 256 + rng.randrange(-20, 21)))
                samples.append(value)
    return (b"P5\n" if grey else b"P6\n") + b"%d %d\n255\n" % (width, height) + bytes(samples)


def options(rng, grey, scans_file):
    chosen = ["-quality", str(rng.choice([1, 5, 10, 25, 50, 75, 85, 90, 95, 98, 100, rng.randrange(1, 101)]))]
    if grey:
        chosen += ["-grayscale"]
        if rng.random() < 0.3:
            chosen += ["-sample", rng.choice(["2x2", "2x1", "1x2"])]
    else:
        if rng.random() < 0.1:
            chosen += ["-rgb"]
        chosen += ["-sample", rng.choice(SAMPLINGS)]
        if rng.random() < 0.15:
            scans_file.write_text(rng.choice(SCAN_SCRIPTS))
            chosen += ["-scans", str(scans_file)]
    if rng.random() < 0.4:
        chosen += ["-restart", str(rng.choice([1, 2, 3, 5, 8, 17])) + rng.choice(["", "B"])]
    if rng.random() < 0.4:
        chosen += ["-optimize"]
    if rng.random() < 0.3:
        chosen += ["-baseline"]
    return chosen


def with_stray_bytes(rng, jpeg):
    """A few bytes before a restart marker or the end of the image: the decoder must find, exactly
    as before, whether the entropy-coded data ends right at the marker."""
    places = [i for i in range(len(jpeg) - 1) if jpeg[i] == 0xFF and 0xD0 <= jpeg[i + 1] <= 0xD7]
    places.append(jpeg.rfind(b"\xff\xd9"))
    at = rng.choice(places)
    stray = bytes(rng.choice([0, 1, 0x55, 0xAA, 0x7F]) for _ in range(rng.randrange(1, 12)))
    return jpeg[:at] + stray + jpeg[at:]


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    folder = Path(sys.argv[1])
    folder.mkdir(parents=True, exist_ok=True)
    rng = random.Random(12345)
    made = 0
    with tempfile.TemporaryDirectory() as temp:
        scans_file = Path(temp) / "scans.txt"
        for _ in range(360):
            width = rng.choice([1, 2, 3, 7, 8, 9, 15, 16, 17, 31, 33, 40, 63, 64, 65, 100, 129, rng.randrange(1, 300)])
            height = rng.choice([1, 2, 5, 8, 9, 16, 17, 24, 33, 47, rng.randrange(1, 200)])
            grey = rng.random() < 0.2
            source = picture(rng, width, height, grey)
            result = subprocess.run(["cjpeg", *options(rng, grey, scans_file)], input=source, capture_output=True)
            if result.returncode != 0:
                continue
            jpeg = result.stdout
            if rng.random() < 0.2:
                jpeg = with_stray_bytes(rng, jpeg)
            (folder / f"made-{made:03}.jpg").write_bytes(jpeg)
            made += 1
    print(f"{made} pictures in {folder}")


if __name__ == "__main__":
    main()
