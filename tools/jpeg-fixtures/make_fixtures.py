#!/usr/bin/env python3
"""Makes the small JPEG files that tests/BaselineJpegDecoderTest.cpp decodes with our decoder and
with the Windows Imaging Component and compares.

    python3 tools/jpeg-fixtures/make_fixtures.py

Writes tests/fixtures/jpeg/*.jpg. Each is a generated picture with structure that shows decoding
errors (gradients, hard edges, fine stripes, saturated colours and a little seeded noise),
compressed by cjpeg (Debian: libjpeg-turbo-progs) with the options below: odd sizes, every chroma
sampling we decode, restart intervals (also more than eight, so that the marker numbers wrap),
several scans, 16-bit quantisation tables, and extra APPn/COM segments and fill bytes. Every run
gives byte-identical files.
"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
OUT_DIR = ROOT / "tests" / "fixtures" / "jpeg"

# name: (width, height, cjpeg options)
FIXTURES = {
    "grey-7x9.jpg": (7, 9, ["-grayscale"]),
    "grey-sampled2x2-33x17.jpg": (33, 17, ["-grayscale", "-sample", "2x2"]),
    "grey-restart1-24x16.jpg": (24, 16, ["-grayscale", "-restart", "1B", "-optimize"]),
    "ycc444-1x1.jpg": (1, 1, ["-sample", "1x1"]),
    "ycc444-17x33.jpg": (17, 33, ["-sample", "1x1"]),
    "ycc444-restart3-41x29.jpg": (41, 29, ["-sample", "1x1", "-restart", "3B"]),
    "ycc444-quality100-16x16.jpg": (16, 16, ["-sample", "1x1", "-quality", "100"]),
    "ycc420-1x1.jpg": (1, 1, ["-sample", "2x2"]),
    "ycc420-4x4.jpg": (4, 4, ["-sample", "2x2"]),
    "ycc420-5x3.jpg": (5, 3, ["-sample", "2x2"]),
    "ycc420-17x33.jpg": (17, 33, ["-sample", "2x2"]),
    "ycc420-100x1.jpg": (100, 1, ["-sample", "2x2", "-optimize"]),
    "ycc420-restart1-40x24.jpg": (40, 24, ["-sample", "2x2", "-restart", "1B"]),
    "ycc420-quality5-16bit-tables-35x21.jpg": (35, 21, ["-sample", "2x2", "-quality", "5"]),
    "ycc420-three-scans-33x17.jpg": (33, 17, ["-sample", "2x2", "-restart", "2B", "-scans", "SCANS"]),
    "ycc422-2x5.jpg": (2, 5, ["-sample", "2x1"]),
    "ycc422-17x33.jpg": (17, 33, ["-sample", "2x1", "-optimize"]),
    "ycc440-17x33.jpg": (17, 33, ["-sample", "1x2"]),
    "ycc-mixed-sampling-23x19.jpg": (23, 19, ["-sample", "2x1,1x2,1x1"]),
    "rgb-17x9.jpg": (17, 9, ["-rgb", "-sample", "1x1"]),
    "ycc420-extra-segments-19x11.jpg": (19, 11, ["-sample", "2x2", "-restart", "1"]),
    # 27 MCUs, a restart marker after each: the marker numbers wrap from RST7 to RST0 three times.
    # (Named to sort last, so that the seeds of the pictures above stay as they were.)
    "ycc444-restarts-wrap-72x24.jpg": (72, 24, ["-sample", "1x1", "-restart", "1B"]),
}

# One sequential scan per component.
SCANS_SCRIPT = "0;\n1;\n2;\n"


def noise(seed):
    state = seed
    while True:
        state = (state * 1103515245 + 12345) & 0x7FFFFFFF
        yield (state >> 16) % 9 - 4


def picture(width, height, seed):
    """RGB bytes: gradients, a slanted edge, stripes and saturated patches."""
    jitter = noise(seed)
    rows = bytearray()
    for y in range(height):
        for x in range(width):
            r = 255 * x // max(width - 1, 1)
            g = 255 * y // max(height - 1, 1)
            b = (r + g) // 2
            if 3 * x > width + 2 * y:          # slanted edge: the colours turn over
                r, g, b = 255 - g, b, 255 - r
            if x % 5 == 2:                     # thin stripes
                r, g, b = g, 255 - b, r // 2
            if (x // 4 + y // 4) % 3 == 0:     # saturated patches push samples past 0..255
                r, g, b = (255, 0, 32) if (x + y) % 2 else (0, 255, 255)
            rows += bytes(max(0, min(255, c + next(jitter))) for c in (r, g, b))
    return bytes(rows)


def segments(jpeg):
    """Splits a JPEG file into (marker, whole segment bytes) up to SOS, then the rest."""
    assert jpeg[:2] == b"\xff\xd8"
    position = 2
    parts = []
    while True:
        marker = jpeg[position + 1]
        if marker == 0xDA:
            parts.append((marker, jpeg[position:]))
            return parts
        length = struct.unpack(">H", jpeg[position + 2:position + 4])[0]
        parts.append((marker, jpeg[position:position + 2 + length]))
        position += 2 + length


def segment(marker, payload):
    return bytes([0xFF, marker]) + struct.pack(">H", len(payload) + 2) + payload


def with_extra_segments(jpeg):
    """Adds APP1, APP2 and COM segments among the tables, and fill bytes before SOS and EOI."""
    out = bytearray(b"\xff\xd8")
    seen = set()
    for marker, data in segments(jpeg):
        if marker == 0xDB and marker not in seen:
            out += segment(0xE1, b"Exif\0\0" + bytes(range(40)))
            out += segment(0xFE, b"made for the decoder tests")
        if marker == 0xC4 and marker not in seen:
            out += segment(0xE2, b"ICC_PROFILE\0" + b"\xff" * 20)
        seen.add(marker)
        if marker == 0xDA:
            out += b"\xff\xff\xff"
            assert data.endswith(b"\xff\xd9")
            data = data[:-2] + b"\xff\xff\xff\xd9"
        out += data
    return bytes(out)


def main():
    cjpeg = shutil.which("cjpeg")
    if cjpeg is None:
        sys.exit("cjpeg is missing: apt-get install libjpeg-turbo-progs")
    OUT_DIR.mkdir(parents=True, exist_ok=True)
    for old in OUT_DIR.glob("*.jpg"):
        old.unlink()
    with tempfile.TemporaryDirectory() as temp:
        scans = Path(temp) / "scans.txt"
        scans.write_text(SCANS_SCRIPT)
        for seed, (name, (width, height, options)) in enumerate(sorted(FIXTURES.items()), start=1):
            source = Path(temp) / "source.ppm"
            source.write_bytes(b"P6\n%d %d\n255\n" % (width, height) + picture(width, height, seed))
            options = [str(scans) if option == "SCANS" else option for option in options]
            jpeg = subprocess.run([cjpeg, *options, str(source)], check=True, capture_output=True).stdout
            if "extra-segments" in name:
                jpeg = with_extra_segments(jpeg)
            (OUT_DIR / name).write_bytes(jpeg)
            print(f"{name}: {len(jpeg)} bytes")


if __name__ == "__main__":
    main()
