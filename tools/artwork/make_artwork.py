#!/usr/bin/env python3
"""Draws the launcher's artwork: the window background, the three weather pictures, the
ABOUT picture and the program icon.

    python3 tools/artwork/make_artwork.py             # write the files
    python3 tools/artwork/make_artwork.py --check     # write nothing; fail if a file differs
    python3 tools/artwork/make_artwork.py --report    # also print sizes and differences

Writes the five pictures twice, at the size the program shows at 96 dpi in
resources/pictures/*.jpg and at twice that size in resources/pictures/2x/*.jpg, and the icon
in resources/icon/*. Both sets come from the same drawing at two scales: at twice the size the
letters, lines and shapes are drawn twice as large, not enlarged from the smaller picture.
Every run gives byte-identical files: all randomness comes from seeded generators and nothing
depends on the clock.

Before writing, the script checks what the program relies on: each weather panel of the
background carries the button's edge and holds its weather picture pixel for pixel, at both
scales; every JPEG is baseline, 8-bit and 4:4:4; and the 2x pictures averaged down to the
96-dpi size still show the 96-dpi scene.

Needs Python 3 with Pillow (Debian: python3-pil; when the python3 found first lacks it, the
script runs itself again with /usr/bin/python3), the DejaVu fonts (Debian: fonts-dejavu-core)
and jpegtran (Debian: libjpeg-turbo-progs). Everything is drawn here; no picture is read from anywhere.
"""

import argparse
import io
import math
import os
import random
import shutil
import struct
import subprocess
import sys
from pathlib import Path

SYSTEM_PYTHON = "/usr/bin/python3"

try:
    from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageFont, ImageStat
except ImportError:
    # Another python3 may come first on the PATH; Debian's own has python3-pil.
    if sys.executable != SYSTEM_PYTHON and os.path.exists(SYSTEM_PYTHON):
        os.execv(SYSTEM_PYTHON, [SYSTEM_PYTHON, __file__] + sys.argv[1:])
    raise

ROOT = Path(__file__).resolve().parents[2]
PICTURES_DIR = ROOT / "resources" / "pictures"
ICON_DIR = ROOT / "resources" / "icon"

FONT_DIR = Path("/usr/share/fonts/truetype/dejavu")
FONT_BOLD = FONT_DIR / "DejaVuSans-Bold.ttf"
FONT_CONDENSED_BOLD = FONT_DIR / "DejaVuSansCondensed-Bold.ttf"
FONT_REGULAR = FONT_DIR / "DejaVuSans.ttf"

# The pictures at each scale and their folder. The program derives a picture for any screen
# density from the 2x set, and shows the 1x set at 96 dpi as it always has.
PICTURE_SETS = {1: PICTURES_DIR, 2: PICTURES_DIR / "2x"}

# Baseline and 4:4:4: the program's decoder then gives the same pixels as Windows' own. The
# 96-dpi pictures keep the options they were made with, so that their pixels stay the same.
JPEG_OPTIONS = {
    1: dict(quality=90, subsampling=0, progressive=False, optimize=False),
    2: dict(quality=92, subsampling=0, progressive=False, optimize=True),
}

# The background carries a restart marker after every few MCUs (of 8x8 pixels), so that the
# program can pass over unread the parts of it that its buttons cover. They are added afterwards,
# without touching a coefficient (jpegtran), so the pixels stay those of the picture as encoded;
# the Huffman tables are then made to fit it. At 96 dpi a row is 64 MCUs and the buttons leave
# about 58% of them to pass over in intervals of 4; at twice the size, 58% in intervals of 8,
# with half as many markers.
RESTART_INTERVALS = {"background": {1: 4, 2: 8}}

# How far, as a mean over pixels and channels, each 2x picture averaged over 2x2 pixels may be
# from the 96-dpi one. Measured about 4 for the background, 3 for the fine and rain pictures,
# 4.9 for snow (its grain is finer) and 7 for ABOUT, which is nearly all small letters.
RESEMBLANCE_LIMITS = {"background": 6.0, "fine": 6.0, "rain": 6.0, "snow": 6.0, "about": 9.0}

# Shapes are drawn this many times larger and scaled down, for smooth edges.
SUPERSAMPLE = 4
CLEAR_WHITE = (255, 255, 255, 0)        # ground of white layers that get blurred

AUTHOR = "Tavi Morrow"
RELEASE_DATE = "26-9-2010"
DOMAIN = "nimbora11.example"
TITLE = "Nimbora 11 demo"
SUBTITLE = "Weather launcher for the EA Sports FIFA 11 demo"
PROMPT = "CLICK ON A WEATHER TO LAUNCH THE GAME"

# ---------------------------------------------------------------------------------------------
# The window face: sizes and places the program itself uses.

BACKGROUND_SIZE = (506, 578)
WEATHER_SIZE = (471, 127)
ABOUT_SIZE = (88, 25)
ABOUT_BUTTON = (73, 17)                 # shows the ABOUT picture centred and clipped

# Weather buttons on the face: (left, top, width, height).
BUTTONS = {
    "fine": (16, 128, 473, 129),
    "rain": (16, 264, 473, 129),
    "snow": (16, 400, 473, 129),
}

# The one-pixel frame of an unpressed button: lit top and left edges, shaded bottom and right.
BUTTON_FRAME = {
    "light": (226, 230, 236),
    "dark": (40, 44, 52),
}

BADGE_CENTRE = (450, 36)
BADGE_RADIUS = 26

# Where the program draws its version label and the ABOUT button: kept calm and dark.
FOOTER_QUIET_BOX = (320, 540, 505, 577)
CREDIT_MAX_X = 320

# ---------------------------------------------------------------------------------------------
# The match scene. Screen position of a point on the pitch, x metres along the halfway line's
# normal and z metres away from the camera: (CENTRE_X + FOCAL * x / z, HORIZON_Y + FOCAL_H / z).

HORIZON_Y = 10.0
CENTRE_X = 300.0
FOCAL = 540.0
FOCAL_H = 4160.0
FAR_TOUCHLINE_Z = 80.0
CENTRE_SPOT_Z = FAR_TOUCHLINE_Z - 34.0
CENTRE_CIRCLE_RADIUS = 9.15
STRIPE_WIDTH = 5.5                      # mowing stripes, metres

STADIUM_SEED = 11                       # same crowd in all three pictures
WEATHER_SEEDS = {"fine": 2010, "rain": 926, "snow": 109}

SKIN_TONES = [(236, 196, 164), (214, 160, 120), (178, 120, 84), (132, 86, 58), (96, 62, 44)]
HAIR_COLOURS = [(36, 26, 20), (18, 16, 14), (112, 72, 38), (196, 156, 92), (60, 40, 28)]

KITS = {
    "red": dict(shirt=(214, 36, 46), shorts=(246, 246, 246), socks=(206, 32, 42)),
    "blue": dict(shirt=(32, 92, 206), shorts=(22, 36, 92), socks=(238, 240, 244)),
    "referee": dict(shirt=(26, 26, 30), shorts=(26, 26, 30), socks=(26, 26, 30)),
}

# Players as (kit, x, feet y, pose, facing) in picture pixels.
PLAYERS = [
    ("red", 205, 77, "run", 1),
    ("blue", 322, 71, "run", -1),
    ("referee", 418, 69, "stand", -1),
    ("red", 452, 76, "run", -1),
    ("red", 350, 84, "run", 1),
    ("blue", 398, 93, "run", -1),
    ("blue", 290, 101, "run", -1),
    ("red", 250, 106, "kick", 1),
    ("blue", 438, 114, "run", -1),
]
BALL = (271, 104)
SUN = (340, -8)
WORD_SIZE = 70                          # letters of the weather's name, about 55 pixels tall
FIGURE_SCALE = 1.2                      # players drawn a little larger than life to read well

# Shirts in the crowd: mostly the two teams' colours, some coats.
CROWD_SHIRTS = [(186, 42, 50)] * 6 + [(44, 86, 172)] * 5 + [
    (214, 214, 220), (214, 214, 220), (36, 38, 46), (36, 38, 46), (36, 38, 46),
    (84, 88, 100), (84, 88, 100), (200, 170, 50)]
AISLE_EVERY = 58                        # stairs between blocks of seats

# Far stand: rows of supporters between the roof and the advertising boards.
LOW_STAND_END_X = 150                   # the lower corner stand on the left ends here
FLOODLIGHT_XS = (150, 452)
FLOODLIGHT_HEAD_Y = 5.5
LOW_STAND_TOP = 36.0
MAIN_STAND_TOP = 27.0
STAND_BOTTOM = 54.0
ROOF_DEPTH = 7.0

# Colours of each weather.
WEATHERS = {
    "fine": dict(
        word="Fine",
        vignette=70,
        sky=[(0.0, (38, 112, 214)), (0.6, (96, 164, 232)), (1.0, (168, 208, 240))],
        grass=((92, 168, 66), (78, 150, 56)),
        grass_far=(128, 176, 96),
    ),
    "rain": dict(
        word="Rain",
        vignette=90,
        sky=[(0.0, (44, 50, 60)), (0.6, (74, 82, 94)), (1.0, (104, 112, 122))],
        grass=((48, 110, 52), (40, 96, 46)),
        grass_far=(70, 100, 80),
    ),
    "snow": dict(
        word="Snow",
        vignette=110,
        sky=[(0.0, (150, 160, 176)), (0.6, (196, 202, 212)), (1.0, (222, 226, 232))],
        grass=((86, 150, 72), (74, 136, 62)),
        grass_far=(160, 180, 160),
    ),
}

# ---------------------------------------------------------------------------------------------
# The icon: a program window with a cyan title bar.

VGA_PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
MONO_PALETTE = [(0, 0, 0), (255, 255, 255)]

# Icon picture characters: '.' transparent, K outline, W body, C title bar, X close box,
# L content line, S shadow. Index in each palette:
ICON_INKS_16 = {"K": 0, "W": 15, "C": 14, "X": 0, "L": 8, "S": 8}
ICON_INKS_2 = {"K": 0, "W": 1, "C": 0, "X": 1, "L": 0, "S": 0}

ICON_RESOURCE_IDS = (30001, 30002, 30003)
ICON_GROUP_ID = 1


# =============================================================================================
# Drawing helpers


def font(path, size, scale):
    """The font at size 96-dpi pixels, for a picture drawn at scale."""
    return ImageFont.truetype(str(path), size * scale)


def mix(a, b, t):
    """Colour between a and b; t = 0 gives a."""
    return tuple(round(x + (y - x) * t) for x, y in zip(a, b))


def shade(colour, factor):
    return tuple(max(0, min(255, round(c * factor))) for c in colour)


def with_alpha(colour, alpha):
    return tuple(colour[:3]) + (max(0, min(255, round(alpha))),)


def gradient_colour(stops, t):
    for (t0, c0), (t1, c1) in zip(stops, stops[1:]):
        if t <= t1:
            return mix(c0, c1, (t - t0) / (t1 - t0) if t1 > t0 else 0.0)
    return stops[-1][1]


def vertical_gradient(size, stops):
    """RGB image whose colour goes down through stops [(0..1, colour), ...]."""
    width, height = size
    column = Image.new("RGB", (1, height))
    column.putdata([gradient_colour(stops, y / max(1, height - 1)) for y in range(height)])
    return column.resize(size, Image.NEAREST)


def scaled(size, scale):
    """Size in pixels of an area of the 96-dpi picture drawn at scale."""
    return (size[0] * scale, size[1] * scale)


def unit_of_pixel(p, scale):
    """Where the centre of pixel p of a picture drawn at scale falls, counted in the 96-dpi
    picture's pixels (whose centres are 0, 1, 2, ...)."""
    return (p + 0.5) / scale - 0.5


def pixel_box(box, scale):
    """An inclusive box of the 96-dpi picture's pixels, as the inclusive box that covers the
    same area at scale: a one-pixel line becomes a line scale pixels wide."""
    x0, y0, x1, y1 = box
    return (x0 * scale, y0 * scale, (x1 + 1) * scale - 1, (y1 + 1) * scale - 1)


def noise(size, scale, rng, blur=0.0):
    """Grey noise around mid-grey for a picture of size drawn at scale: one grain per pixel,
    so the grain of a sharper picture is finer. The blur is in the picture's own pixels, so
    that each pixel varies as much at every scale and the grain keeps its look. It takes as
    much from rng at every scale: what is drawn with rng afterwards stays in its place."""
    coarse = rng.randbytes(size[0] * size[1])
    if scale == 1:
        grain = coarse
    else:
        pixels = scaled(size, scale)
        grain = random.Random(coarse).randbytes(pixels[0] * pixels[1])
    image = Image.frombytes("L", scaled(size, scale), grain)
    return image.filter(ImageFilter.GaussianBlur(blur)) if blur else image


def soft_mask(size, shapes, blur):
    """L mask with ellipses [(box, value)], blurred."""
    mask = Image.new("L", size, 0)
    draw = ImageDraw.Draw(mask)
    for box, value in shapes:
        draw.ellipse(box, fill=value)
    return mask.filter(ImageFilter.GaussianBlur(blur))


def glow(size, centre, radius, colour, strength=255):
    """RGBA layer with a soft round light."""
    cx, cy = centre
    mask = soft_mask(size, [((cx - radius, cy - radius, cx + radius, cy + radius), strength)],
                     radius * 0.6)
    layer = Image.new("RGBA", size, colour + (0,))
    layer.putalpha(mask)
    return layer


def add_light(image, layer):
    """Adds the light of an RGBA layer to an RGB(A) image (screen blend)."""
    lit = ImageChops.screen(image.convert("RGB"), premultiplied(layer))
    return lit.convert(image.mode)


def premultiplied(layer):
    black = Image.new("RGB", layer.size, (0, 0, 0))
    return Image.composite(layer.convert("RGB"), black, layer.getchannel("A"))


def darken(image, mask, colour=(0, 0, 0)):
    """Lays colour over the image where the L mask is set."""
    ink = colour + (255,) if image.mode == "RGBA" else colour
    return Image.composite(Image.new(image.mode, image.size, ink), image, mask)


def tint(image, amount, colour):
    """Lays colour evenly over the whole image."""
    return darken(image, Image.new("L", image.size, amount), colour)


class Layer:
    """A transparent surface for a picture of size (in 96-dpi pixels) drawn at scale, and
    SUPERSAMPLE times larger still, so that shapes come out smooth once it is scaled down.
    It is addressed in 96-dpi pixels at every scale: the same calls draw the same scene."""

    def __init__(self, size, scale, fill=(0, 0, 0, 0)):
        self.size = scaled(size, scale)
        self.s = SUPERSAMPLE * scale           # surface pixels per 96-dpi pixel
        self.image = Image.new("RGBA", scaled(self.size, SUPERSAMPLE), fill)
        self.draw = ImageDraw.Draw(self.image)

    def _points(self, points):
        return [(x * self.s, y * self.s) for x, y in points]

    def polygon(self, points, fill):
        self.draw.polygon(self._points(points), fill=fill)

    def ellipse(self, cx, cy, rx, ry, fill):
        s = self.s
        self.draw.ellipse(((cx - rx) * s, (cy - ry) * s, (cx + rx) * s, (cy + ry) * s), fill=fill)

    def rectangle(self, x0, y0, x1, y1, fill):
        s = self.s
        self.draw.rectangle((x0 * s, y0 * s, x1 * s - 1, y1 * s - 1), fill=fill)

    def line(self, points, fill, width):
        """Polyline with round ends and joints; width in 96-dpi pixels."""
        w = max(1, round(width * self.s))
        self.draw.line(self._points(points), fill=fill, width=w, joint="curve")
        r = width / 2
        if w > 2:
            for x, y in (points[0], points[-1]):
                self.ellipse(x, y, r, r, fill)

    def downscaled(self):
        return self.image.resize(self.size, Image.LANCZOS)


def composite_faded(base, layer, opacity):
    """Lays an RGBA image over base at a fraction of its opacity."""
    layer = layer.copy()
    layer.putalpha(layer.getchannel("A").point(lambda a: round(a * opacity)))
    base.alpha_composite(layer)


def draw_spaced_text(draw, xy, text, text_font, fill, spacing):
    """Text with extra space between letters; returns the x after the last letter. Positions
    and spacing are in the drawing's own pixels."""
    x, y = xy
    for ch in text:
        draw.text((x, y), ch, font=text_font, fill=fill)
        x += text_font.getlength(ch) + spacing
    return x - spacing


def spaced_text_width(text, text_font, spacing):
    return sum(text_font.getlength(ch) for ch in text) + spacing * (len(text) - 1)


def shadowed_text(image, xy, text, text_font, scale, fill=(255, 255, 255), shadow=(0, 0, 0),
                  shadow_alpha=200, blur=3.0, offset=(1, 2), outline=0, outline_alpha=150,
                  anchor="la"):
    """White lettering that stays readable on any ground: a soft shadow, an optional thin
    dark outline, then the letters. Place, blur, offset and outline are in 96-dpi pixels of
    a picture drawn at scale."""
    x, y = xy[0] * scale, xy[1] * scale
    shadow_mask = Image.new("L", image.size, 0)
    ImageDraw.Draw(shadow_mask).text((x + offset[0] * scale, y + offset[1] * scale), text,
                                     font=text_font, fill=shadow_alpha, anchor=anchor,
                                     stroke_width=(outline + 1) * scale, stroke_fill=shadow_alpha)
    shadow_mask = shadow_mask.filter(ImageFilter.GaussianBlur(blur * scale))
    image.paste(Image.new(image.mode, image.size, shadow), (0, 0), shadow_mask)
    if outline:
        ring = Image.new("L", image.size, 0)
        ImageDraw.Draw(ring).text((x, y), text, font=text_font, fill=outline_alpha,
                                  anchor=anchor, stroke_width=outline * scale,
                                  stroke_fill=outline_alpha)
        image.paste(Image.new(image.mode, image.size, shadow), (0, 0), ring)
    ImageDraw.Draw(image).text((x, y), text, font=text_font, fill=fill, anchor=anchor)


def gradient_text(image, xy, text, text_font, scale, top, bottom, anchor="la"):
    """Letters filled with a vertical gradient from top to bottom colour; xy in 96-dpi
    pixels of a picture drawn at scale."""
    mask = Image.new("L", image.size, 0)
    ImageDraw.Draw(mask).text((xy[0] * scale, xy[1] * scale), text, font=text_font, fill=255,
                              anchor=anchor)
    box = mask.getbbox()
    if not box:
        return
    fill = Image.new("RGB", image.size, bottom)
    span = vertical_gradient((image.size[0], box[3] - box[1]), [(0.0, top), (1.0, bottom)])
    fill.paste(span, (0, box[1]))
    image.paste(fill, (0, 0), mask)


# =============================================================================================
# The match scene


def project(x, z):
    return CENTRE_X + FOCAL * x / z, HORIZON_Y + FOCAL_H / z


def depth_at(screen_y):
    return FOCAL_H / (screen_y - HORIZON_Y)


def metres_to_pixels(screen_y):
    """Size in pixels of one metre standing on the pitch at this screen row."""
    return FOCAL / depth_at(screen_y)


def draw_sky(name, rng, scale):
    """The sky above the stands, on a supersampled surface."""
    size = WEATHER_SIZE
    s = SUPERSAMPLE * scale
    big = scaled(size, s)
    sky = vertical_gradient(big, WEATHERS[name]["sky"]).convert("RGBA")
    if name == "fine":
        sun = (SUN[0] * s, SUN[1] * s)
        sky = add_light(sky, glow(big, sun, 90 * s, (255, 246, 214), 210))
        sky = add_light(sky, glow(big, sun, 26 * s, (255, 255, 240), 255))
        clouds = Layer(size, scale, CLEAR_WHITE)
        for cx, cy, spread in ((60, 12, 1.0), (250, 6, 0.8), (350, 16, 0.7), (20, 24, 0.6)):
            for _ in range(7):
                rx = rng.uniform(8, 18) * spread
                clouds.ellipse(cx + rng.uniform(-22, 22) * spread, cy + rng.uniform(-3, 3),
                               rx, rx * 0.45, (255, 255, 255, 150))
        blur = 1.5
    else:
        tone = (30, 34, 42, 140) if name == "rain" else (255, 255, 255, 110)
        clouds = Layer(size, scale, tone[:3] + (0,))
        for _ in range(40):
            cx, cy = rng.uniform(-20, size[0] + 20), rng.uniform(-6, 28)
            rx = rng.uniform(14, 40)
            clouds.ellipse(cx, cy, rx, rx * 0.35, tone)
        blur = 2.5
    sky.alpha_composite(clouds.image.filter(ImageFilter.GaussianBlur(blur * s)))
    return sky


def draw_floodlight(layer, x, lit):
    """Tower with a head of lamps; lit towers are drawn with bright lamps."""
    steel = (58, 62, 70, 255)
    layer.line([(x, 38), (x, 9)], steel, 1.6)
    layer.line([(x - 3, 38), (x, 18), (x + 3, 38)], steel, 0.7)
    layer.rectangle(x - 8, 1.5, x + 8, 9.5, (44, 48, 56, 255))
    lamp = (255, 252, 232, 255) if lit else (196, 204, 214, 255)
    for row in range(3):
        for col in range(6):
            layer.rectangle(x - 7 + col * 2.4 + 0.3, 2.4 + row * 2.4,
                            x - 7 + col * 2.4 + 2.1, 2.4 + row * 2.4 + 1.8, lamp)


def draw_stand(layer, rng, top, bottom, x0, x1, roof_colour):
    """A tier of seats under a roof, full of supporters."""
    layer.rectangle(x0, top, x1, bottom, (54, 58, 70, 255))
    # roof: a dark band with a lit fascia along its front edge
    layer.rectangle(x0, top - ROOF_DEPTH, x1, top, roof_colour + (255,))
    layer.rectangle(x0, top - 1.2, x1, top, (170, 176, 186, 255))
    for x in range(int(x0), int(x1), 9):
        layer.line([(x, top - 6.5), (x + 4.5, top - 1.5), (x + 9, top - 6.5)],
                   shade(roof_colour, 1.35) + (255,), 0.5)
    # supporters: a shirt and a head for each seat, in the shade of the roof at the back
    y = top + 1.8
    while y < bottom - 1:
        depth = (y - top) / max(1, bottom - top)
        spacing = 1.7 + 0.5 * depth
        light = 0.55 + 0.45 * depth
        x = x0 + rng.uniform(0, spacing)
        while x < x1:
            aisle = (x - x0) % AISLE_EVERY < 1.6
            if not aisle and rng.random() > 0.05:
                tone = light * rng.uniform(0.85, 1.1)
                body = shade(rng.choice(CROWD_SHIRTS), tone)
                jx = x + rng.uniform(-0.35, 0.35)
                jy = y + rng.uniform(-0.25, 0.25)
                r = spacing * 0.42
                layer.ellipse(jx, jy + r * 1.2, r * 1.05, r * 0.95, body + (255,))
                head = shade(rng.choice(SKIN_TONES), tone)
                layer.ellipse(jx, jy, r * 0.7, r * 0.7, head + (255,))
            x += spacing
        y += spacing * 1.05


def draw_boards(layer, rng):
    """Advertising boards along the far touchline."""
    top, bottom = 53.6, 59.4
    colours = [(18, 64, 160), (220, 220, 226), (200, 34, 40), (20, 120, 70), (240, 190, 30)]
    x = -4.0
    index = 0
    while x < WEATHER_SIZE[0]:
        width = rng.uniform(34, 60)
        colour = colours[index % len(colours)]
        layer.rectangle(x, top, x + width - 0.6, bottom, colour + (255,))
        ink = (255, 255, 255, 230) if colour != (220, 220, 226) else (20, 40, 110, 230)
        # a stylised name on the board: a few bars of different length
        bx = x + 4
        for _ in range(rng.randint(2, 4)):
            bw = rng.uniform(3, 9)
            layer.rectangle(bx, top + 1.8, bx + bw, bottom - 1.8, ink)
            bx += bw + 1.5
        x += width
        index += 1
    layer.rectangle(-4, bottom - 0.5, WEATHER_SIZE[0] + 4, bottom, (20, 24, 30, 255))


def draw_stadium(size, weather, rng, scale):
    """Floodlights, the far stands and their boards, on a transparent layer."""
    layer = Layer(size, scale)
    lit = weather["word"] != "Fine"
    for x in FLOODLIGHT_XS:
        draw_floodlight(layer, x, lit)
    draw_stand(layer, rng, LOW_STAND_TOP, STAND_BOTTOM, -2, LOW_STAND_END_X, (60, 64, 74))
    draw_stand(layer, rng, MAIN_STAND_TOP, STAND_BOTTOM, LOW_STAND_END_X, size[0] + 2,
               (52, 56, 66))
    # the join between the two stands
    layer.rectangle(LOW_STAND_END_X - 1, 20, LOW_STAND_END_X + 1, 54, (40, 44, 52, 255))
    draw_boards(layer, rng)
    return layer


def draw_grass(size, weather, scale):
    """Pitch with mowing stripes converging towards the horizon, hazier far away."""
    layer = Layer(size, scale)
    light, dark = weather["grass"]
    top_y = 59.0
    layer.rectangle(-2, top_y, size[0] + 2, size[1] + 2, light + (255,))
    z_far, z_near = depth_at(top_y + 0.01), depth_at(size[1] + 4)
    x_limit = (size[0] + 200) * z_far / FOCAL
    n = math.ceil(x_limit / STRIPE_WIDTH)
    for i in range(-n, n + 1):
        if i % 2:
            continue
        a, b = i * STRIPE_WIDTH, (i + 1) * STRIPE_WIDTH
        layer.polygon([project(a, z_far), project(b, z_far), project(b, z_near),
                       project(a, z_near)], dark + (255,))
    grass = layer.downscaled()
    # far grass fades into a haze; near grass gets slightly deeper
    pixels = layer.size
    haze = vertical_gradient(pixels, [(0.0, weather["grass_far"]), (1.0, weather["grass_far"])])
    fade = Image.new("L", pixels, 0)
    fade_draw = ImageDraw.Draw(fade)
    for y in range(int(top_y) * scale, pixels[1]):
        t = max(0.0, (unit_of_pixel(y, scale) - top_y) / (size[1] - top_y))
        fade_draw.line([(0, y), (pixels[0], y)], fill=round(150 * (1 - t) ** 2.2))
    grass = Image.composite(haze.convert("RGBA"), grass, fade)
    return grass


def marking_lines():
    """Polylines (lists of (x, z) on the pitch) of the markings in view."""
    lines = [[(x, FAR_TOUCHLINE_Z) for x in range(-80, 81, 4)]]
    lines.append([(0.0, FAR_TOUCHLINE_Z), (0.0, 20.0)])
    circle = []
    for i in range(121):
        a = 2 * math.pi * i / 120
        circle.append((CENTRE_CIRCLE_RADIUS * math.cos(a),
                       CENTRE_SPOT_Z + CENTRE_CIRCLE_RADIUS * math.sin(a)))
    lines.append(circle)
    return lines


def draw_markings(size, colour, scale):
    """White lines of the pitch; thicker where they are nearer."""
    layer = Layer(size, scale)
    for polyline in marking_lines():
        points = []
        for x, z in polyline:
            points.append((project(x, z), z))
        for (p0, z0), (p1, z1) in zip(points, points[1:]):
            if p0[1] > size[1] + 5 and p1[1] > size[1] + 5:
                continue
            width = 0.55 + 42.0 / (z0 + z1)
            layer.line([p0, p1], colour, width)
    sx, sy = project(0.0, CENTRE_SPOT_Z)
    layer.ellipse(sx, sy, 1.4, 0.7, colour)
    return layer


POSES = {
    # joints in metres: (sideways, up), facing right
    "run": dict(
        front_leg=[(0.06, 0.96), (0.24, 0.56), (0.16, 0.06)],
        back_leg=[(-0.04, 0.96), (-0.08, 0.52), (-0.36, 0.24)],
        front_arm=[(0.14, 1.46), (0.30, 1.24), (0.42, 1.34)],
        back_arm=[(-0.14, 1.46), (-0.30, 1.24), (-0.34, 1.04)],
        lean=0.12,
    ),
    "kick": dict(
        front_leg=[(0.08, 0.96), (0.34, 0.62), (0.58, 0.30)],
        back_leg=[(-0.04, 0.96), (-0.02, 0.52), (-0.08, 0.05)],
        front_arm=[(0.14, 1.46), (0.30, 1.30), (0.50, 1.30)],
        back_arm=[(-0.14, 1.46), (-0.38, 1.34), (-0.58, 1.36)],
        lean=-0.04,
    ),
    "stand": dict(
        front_leg=[(0.08, 0.96), (0.12, 0.52), (0.15, 0.05)],
        back_leg=[(-0.06, 0.96), (-0.10, 0.52), (-0.12, 0.05)],
        front_arm=[(0.18, 1.46), (0.25, 1.20), (0.24, 0.98)],
        back_arm=[(-0.18, 1.46), (-0.25, 1.20), (-0.24, 0.98)],
        lean=0.02,
    ),
}


def draw_player(layer, x, y, kit, pose_name, facing, skin, hair, mirror=False):
    """A footballer standing at (x, y), sized for his distance. Mirrored, he becomes his own
    reflection on a wet pitch."""
    s = figure_scale(y)
    pose = POSES[pose_name]
    lean = pose["lean"]
    up = -1 if mirror else 1

    def at(u, h):
        return (x + facing * (u + lean * (h - 0.9)) * s, y - up * h * s)

    colours = KITS[kit]
    leg_w, arm_w = 0.15 * s, 0.11 * s

    def leg(joints, tone):
        hip, knee, foot = (at(*j) for j in joints)
        layer.line([hip, knee], with_alpha(shade(skin, tone), 255), leg_w)
        shin_top = (knee[0] + (foot[0] - knee[0]) * 0.2, knee[1] + (foot[1] - knee[1]) * 0.2)
        layer.line([shin_top, foot], with_alpha(shade(colours["socks"], tone), 255), leg_w)
        toe = (foot[0] + facing * 0.09 * s, foot[1])
        layer.line([foot, toe], (16, 16, 18, 255), leg_w * 0.95)

    def arm(joints, tone):
        shoulder, elbow, hand = (at(*j) for j in joints)
        sleeve_end = (shoulder[0] + (elbow[0] - shoulder[0]) * 0.6,
                      shoulder[1] + (elbow[1] - shoulder[1]) * 0.6)
        layer.line([shoulder, elbow, hand], with_alpha(shade(skin, tone), 255), arm_w)
        layer.line([shoulder, sleeve_end], with_alpha(shade(colours["shirt"], tone), 255),
                   arm_w * 1.25)

    leg(pose["back_leg"], 0.8)
    arm(pose["back_arm"], 0.8)
    layer.polygon([at(-0.19, 1.03), at(0.19, 1.03), at(0.22, 0.78), at(-0.22, 0.78)],
                  colours["shorts"] + (255,))
    torso = [at(-0.23, 1.50), at(0.23, 1.50), at(0.18, 0.98), at(-0.18, 0.98)]
    layer.polygon(torso, colours["shirt"] + (255,))
    layer.ellipse(*at(-0.16, 1.46), 0.08 * s, 0.07 * s, colours["shirt"] + (255,))
    layer.ellipse(*at(0.16, 1.46), 0.08 * s, 0.07 * s, colours["shirt"] + (255,))
    # the back of the shirt a shade darker
    layer.polygon([at(-0.23, 1.50), at(-0.05, 1.50), at(-0.06, 0.98), at(-0.18, 0.98)],
                  shade(colours["shirt"], 0.8) + (255,))
    leg(pose["front_leg"], 1.0)
    arm(pose["front_arm"], 1.0)
    hx, hy = at(0.03, 1.66)
    layer.ellipse(hx, hy, 0.14 * s, 0.15 * s, skin + (255,))
    hx2, hy2 = at(0.0, 1.72)
    layer.ellipse(hx2, hy2, 0.13 * s, 0.09 * s, hair + (255,))


def figure_scale(screen_y):
    return metres_to_pixels(screen_y) * FIGURE_SCALE


def player_looks(rng):
    """Skin and hair for each player, the same in every picture."""
    return [(rng.choice(SKIN_TONES), rng.choice(HAIR_COLOURS)) for _ in PLAYERS]


def draw_shadows(size, weather, scale):
    """Shadows of the players and the ball on the pitch."""
    layer = Layer(size, scale)
    sunny = weather["word"] == "Fine"
    for kit, x, y, pose, facing in PLAYERS:
        s = figure_scale(y)
        if sunny:
            # the sun is high behind the far stand: shadows fall towards the camera
            layer.polygon([(x - 0.25 * s, y), (x + 0.25 * s, y), (x - 0.1 * s, y + 0.55 * s),
                           (x - 0.7 * s, y + 0.55 * s)], (10, 40, 10, 120))
            layer.ellipse(x, y, 0.34 * s, 0.1 * s, (10, 40, 10, 110))
        else:
            for dx in (-0.5, 0.5):
                layer.ellipse(x + dx * s, y + 0.05 * s, 0.55 * s, 0.12 * s, (0, 20, 0, 48))
            layer.ellipse(x, y, 0.32 * s, 0.1 * s, (0, 16, 0, 90))
    bx, by = BALL
    s = figure_scale(by)
    layer.ellipse(bx - 0.1 * s, by + 0.05 * s, 0.22 * s, 0.07 * s, (10, 30, 10, 120))
    return layer


def draw_players(size, looks, scale, mirror=False):
    layer = Layer(size, scale)
    for (kit, x, y, pose, facing), (skin, hair) in zip(PLAYERS, looks):
        draw_player(layer, x, y, kit, pose, facing, skin, hair, mirror)
    return layer


def draw_ball(layer, weather, mirror=False):
    bx, by = BALL
    s = figure_scale(by)
    r = 0.16 * s
    cy = by + r if mirror else by - r - 0.02 * s
    colour = (250, 120, 20) if weather["word"] == "Snow" else (250, 250, 250)
    layer.ellipse(bx, cy, r, r, colour + (255,))
    layer.ellipse(bx + r * 0.2, cy + r * 0.1, r * 0.32, r * 0.3, (30, 30, 34, 255))
    layer.ellipse(bx - r * 0.55, cy - r * 0.45, r * 0.2, r * 0.18, (30, 30, 34, 255))


def rain_streaks(size, rng, scale):
    """Diagonal streaks of rain, longer and brighter near the camera, and splashes."""
    layer = Layer(size, scale)
    for _ in range(900):
        near = rng.random() ** 2.2
        x, y = rng.uniform(-20, size[0] + 20), rng.uniform(-20, size[1])
        length = 5 + near * 16
        alpha = 34 + near * 110
        layer.line([(x, y), (x - length * 0.28, y + length)], (214, 222, 234, round(alpha)),
                   0.3 + near * 0.5)
    for _ in range(140):
        x, y = rng.uniform(0, size[0]), rng.uniform(64, size[1])
        s = metres_to_pixels(y)
        layer.ellipse(x, y, 0.12 * s, 0.035 * s, (220, 230, 240, 110))
    return layer


def snow_flakes(size, rng, scale):
    """Falling flakes of several sizes; the big near ones are out of focus."""
    small = Layer(size, scale)
    for _ in range(700):
        x, y = rng.uniform(0, size[0]), rng.uniform(0, size[1])
        r = 0.35 + rng.random() ** 2 * 0.9
        small.ellipse(x, y, r, r, (255, 255, 255, rng.randint(170, 255)))
    big = Layer(size, scale, CLEAR_WHITE)
    for _ in range(45):
        x, y = rng.uniform(0, size[0]), rng.uniform(0, size[1])
        r = rng.uniform(1.5, 3.2)
        big.ellipse(x, y, r, r, (255, 255, 255, rng.randint(140, 220)))
    big.image = big.image.filter(ImageFilter.GaussianBlur(big.s * 0.9))
    return small, big


def snow_cover(size, rng, scale):
    """How much snow lies on each point of the pitch: a thick, even layer, thinner where the
    play has been and along the players' runs."""
    w, h = size
    pixels = scaled(size, scale)
    cover = Image.new("L", pixels, 0)
    ImageDraw.Draw(cover).rectangle((0, 59 * scale, pixels[0], pixels[1]), fill=232)
    worn = [((200, 88, 330, 118), 46)]    # the play around the ball
    for kit, x, y, pose, facing in PLAYERS:
        s = figure_scale(y)
        # a trail behind each player, widest at his feet
        for i in range(6):
            cx = x - facing * i * 0.9 * s
            rx = (1.0 - i * 0.12) * s
            worn.append(((cx - rx, y - 0.18 * s, cx + rx, y + 0.22 * s), 70 - i * 8))
    for _ in range(26):
        x, y = rng.uniform(0, w), rng.uniform(64, h)
        s = metres_to_pixels(y)
        rx = rng.uniform(1.0, 3.0) * s
        worn.append(((x - rx, y - rx * 0.12, x + rx, y + rx * 0.12), rng.randint(20, 46)))
    worn = [(tuple(v * scale for v in box), value) for box, value in worn]
    cover = ImageChops.subtract(cover, soft_mask(pixels, worn, 1.4 * scale))
    grain = noise(size, scale, rng, 0.7).point(lambda v: max(0, v - 132) // 2)
    return ImageChops.subtract(cover, grain)


def wet_reflections(image, looks, scale):
    """A soaked pitch shines: it mirrors the stand, the floodlights and the players."""
    pixels = image.size
    w, h = WEATHER_SIZE
    top = 59
    # the glossy turf: the lit stand, blurred and upside down, fading towards the camera
    reflection = Image.new("RGBA", pixels, (0, 0, 0, 0))
    stand = image.crop((0, (2 * top - h) * scale, w * scale, top * scale))
    reflection.paste(stand.transpose(Image.FLIP_TOP_BOTTOM), (0, top * scale))
    reflection = reflection.filter(ImageFilter.GaussianBlur(1.2 * scale))
    reflection.putalpha(row_fade(WEATHER_SIZE, scale, top, h, 120, 1.4))
    image.alpha_composite(reflection)
    sheen = Image.new("RGBA", pixels, (150, 170, 190, 0))
    sheen.putalpha(row_fade(WEATHER_SIZE, scale, top, h, 60, 2.0))
    image.alpha_composite(sheen)

    players = draw_players(WEATHER_SIZE, looks, scale, mirror=True).downscaled()
    players = players.filter(ImageFilter.GaussianBlur(0.7 * scale))
    composite_faded(image, players, 0.4)
    for x in FLOODLIGHT_XS:
        streak = Image.new("L", pixels, 0)
        box = (x - 5, top - 4, x + 5, h + 60)
        ImageDraw.Draw(streak).ellipse([v * scale for v in box], fill=110)
        streak = streak.filter(ImageFilter.GaussianBlur(4 * scale))
        light = Image.new("RGBA", pixels, (255, 246, 220, 0))
        light.putalpha(streak)
        image.alpha_composite(light)


def row_fade(size, scale, top, bottom, strength, power):
    """L mask of a picture of size drawn at scale that is strength at row top and fades to
    nothing at row bottom (rows of the 96-dpi picture)."""
    pixels = scaled(size, scale)
    mask = Image.new("L", pixels, 0)
    draw = ImageDraw.Draw(mask)
    for y in range(top * scale, bottom * scale):
        t = min(1.0, 1 - (unit_of_pixel(y, scale) - top) / (bottom - top))
        draw.line([(0, y), (pixels[0], y)], fill=round(strength * t ** power))
    return mask


def floodlight_glow(size, strength, scale):
    """Halos of the lit floodlights; size is that of the surface, scale its pixels per
    96-dpi pixel."""
    layer = Image.new("RGBA", size, (0, 0, 0, 0))
    for x in FLOODLIGHT_XS:
        centre = (x * scale, FLOODLIGHT_HEAD_Y * scale)
        layer.alpha_composite(glow(size, centre, 26 * scale, (255, 244, 214), strength))
        layer.alpha_composite(glow(size, centre, 9 * scale, (255, 255, 245), 255))
    return layer


def side_vignette(size, weather, scale):
    """Darkens the left of the picture a little so the big word reads well."""
    w, h = size
    pixels = scaled(size, scale)
    mask = Image.new("L", pixels, 0)
    draw = ImageDraw.Draw(mask)
    peak = weather["vignette"]
    for x in range(0, 260 * scale):
        t = min(1.0, 1 - unit_of_pixel(x, scale) / 260)
        draw.line([(x, 0), (x, pixels[1])], fill=round(peak * t ** 1.6))
    # and a touch around all edges
    edge = Image.new("L", pixels, 0)
    ImageDraw.Draw(edge).rectangle(pixel_box((0, 0, w, h), scale), outline=110, width=3 * scale)
    return ImageChops.lighter(mask, edge.filter(ImageFilter.GaussianBlur(6 * scale)))


def draw_weather_word(image, word, scale):
    """The weather's name in big white letters at the left."""
    word_font = font(FONT_BOLD, WORD_SIZE, scale)
    x, y = 20, WEATHER_SIZE[1] // 2 + 2
    shadowed_text(image, (x, y), word, word_font, scale, shadow=(6, 12, 24), shadow_alpha=220,
                  blur=4.0, offset=(2, 3), outline=2, outline_alpha=110, anchor="lm")
    gradient_text(image, (x, y), word, word_font, scale, (255, 255, 255), (222, 230, 240),
                  anchor="lm")


def stadium_backdrop(name, stadium_rng, weather_rng, scale):
    """Sky, floodlights and stands, scaled down to the picture's size."""
    image = draw_sky(name, weather_rng, scale)
    if name != "fine":
        big = image.size
        image = add_light(image, floodlight_glow(big, 130, SUPERSAMPLE * scale))
    image.alpha_composite(draw_stadium(WEATHER_SIZE, WEATHERS[name], stadium_rng, scale).image)
    image = image.resize(scaled(WEATHER_SIZE, scale), Image.LANCZOS)
    if name == "rain":
        image = tint(image, 40, (10, 14, 24))
    return image


def snow_on_the_ground(image, rng, scale):
    """Snow over the pitch, on the roofs and along the tops of the boards."""
    size = WEATHER_SIZE
    snow = Image.new("RGBA", image.size, (240, 244, 250, 255))
    snow.putalpha(snow_cover(size, rng, scale))
    image.alpha_composite(snow)
    ledges = Layer(size, scale)
    for x0, x1, top in ((0, LOW_STAND_END_X, LOW_STAND_TOP),
                        (LOW_STAND_END_X, size[0], MAIN_STAND_TOP)):
        ledges.rectangle(x0, top - ROOF_DEPTH - 1.0, x1, top - ROOF_DEPTH + 0.4,
                         (245, 248, 252, 235))
    ledges.rectangle(0, 53.3, size[0], 54.1, (245, 248, 252, 200))
    image.alpha_composite(ledges.downscaled())


def falling_weather(image, name, rng, scale):
    """Rain or snow in the air, and the floodlights shining through it."""
    size = WEATHER_SIZE
    if name == "rain":
        image = tint(image, 46, (16, 22, 34))
        image = add_light(image, floodlight_glow(image.size, 110, scale))
        image.alpha_composite(rain_streaks(size, rng, scale).downscaled())
    elif name == "snow":
        image = add_light(image, floodlight_glow(image.size, 90, scale))
        small, big = snow_flakes(size, rng, scale)
        image.alpha_composite(small.downscaled())
        image.alpha_composite(big.downscaled())
    return image


def weather_picture(name, scale):
    """One weather button's picture: the match in that weather, with its name."""
    weather = WEATHERS[name]
    size = WEATHER_SIZE
    rng = random.Random(WEATHER_SEEDS[name])
    stadium_rng = random.Random(STADIUM_SEED)
    looks = player_looks(stadium_rng)

    image = stadium_backdrop(name, stadium_rng, rng, scale)
    image.alpha_composite(draw_grass(size, weather, scale))
    image.alpha_composite(draw_markings(size, (250, 250, 250, 235), scale).downscaled())
    if name == "snow":
        snow_on_the_ground(image, rng, scale)
    if name == "rain":
        wet_reflections(image, looks, scale)

    image.alpha_composite(draw_shadows(size, weather, scale).downscaled())
    figures = draw_players(size, looks, scale)
    draw_ball(figures, weather)
    image.alpha_composite(figures.downscaled())
    image = falling_weather(image, name, rng, scale)

    image = darken(image, side_vignette(size, weather, scale), (4, 10, 20))
    image = image.convert("RGB")
    draw_weather_word(image, weather["word"], scale)
    return image


# =============================================================================================
# The ABOUT picture


def about_visible(scale):
    """Inclusive box of the ABOUT picture drawn at scale that its button, as large at that
    scale, shows. The program centres the picture, rounding the offset towards zero, so at
    twice the size the box is one pixel further right than the 96-dpi box doubled."""
    width, height = scaled(ABOUT_SIZE, scale)
    button_width, button_height = scaled(ABOUT_BUTTON, scale)
    left, top = (width - button_width) // 2, (height - button_height) // 2
    return left, top, left + button_width - 1, top + button_height - 1


def about_picture(scale):
    """ABOUT in small capitals on a dark navy button face. Only the central area shows, so
    the face, its edges and the word are all drawn inside it."""
    x0, y0, x1, y1 = about_visible(scale)
    edge = scale                            # the face's edges are one 96-dpi pixel wide
    h = ABOUT_SIZE[1] * scale - 1
    image = vertical_gradient(scaled(ABOUT_SIZE, scale),
                              [(0.0, (44, 64, 100)), (y0 / h, (44, 64, 100)),
                               (y1 / h, (12, 20, 36)), (1.0, (12, 20, 36))])
    draw = ImageDraw.Draw(image)
    draw.rectangle((x0, y0, x1, y0 + edge - 1), fill=(86, 112, 152))
    draw.rectangle((x0, y0, x0 + edge - 1, y1), fill=(60, 82, 118))
    draw.rectangle((x0, y1 - edge + 1, x1, y1), fill=(6, 10, 20))
    draw.rectangle((x1 - edge + 1, y0 + edge, x1, y1), fill=(10, 16, 30))
    label_font = font(FONT_BOLD, 9, scale)
    spacing = 1.4 * scale
    width = spaced_text_width("ABOUT", label_font, spacing)
    left = round((x0 + x1 + 1 - width) / 2)
    draw_spaced_text(draw, (left + scale, y0 + 4 * scale), "ABOUT", label_font, (0, 6, 16),
                     spacing)
    draw_spaced_text(draw, (left, y0 + 3 * scale), "ABOUT", label_font, (255, 255, 255),
                     spacing)
    return image


# =============================================================================================
# The window background


def background_base(size, rng, scale):
    """Deep night-blue turning to stadium green, with floodlight beams and a fine grain."""
    w, h = size
    pixels = scaled(size, scale)
    image = vertical_gradient(pixels, [(0.0, (16, 34, 66)), (0.22, (10, 24, 46)),
                                       (0.6, (7, 26, 34)), (1.0, (4, 16, 16))]).convert("RGBA")
    image = add_light(image, glow(pixels, (w * 0.3 * scale, 40 * scale), 220 * scale,
                                  (40, 90, 150), 140))

    beams = Layer(size, scale)
    source = (w * 0.5, -140)
    for i in range(11):
        a = math.radians(-40 + i * 8)
        spread = math.radians(2.2)
        length = 900
        p1 = (source[0] + length * math.sin(a - spread), source[1] + length * math.cos(a - spread))
        p2 = (source[0] + length * math.sin(a + spread), source[1] + length * math.cos(a + spread))
        beams.polygon([source, p1, p2], (150, 200, 255, 36 if i % 2 else 20))
    beam_image = beams.downscaled().filter(ImageFilter.GaussianBlur(4 * scale))
    fade = vertical_gradient(pixels, [(0.0, (255, 255, 255)), (0.35, (120, 120, 120)),
                                      (0.8, (0, 0, 0)), (1.0, (0, 0, 0))]).convert("L")
    beam_image.putalpha(ImageChops.multiply(beam_image.getchannel("A"), fade))
    image.alpha_composite(beam_image)

    # the pitch motif: a faint centre circle and halfway line behind the title
    motif = Layer(size, scale)
    cx, cy, r = w * 0.5, 122, 150
    motif.line([(cx + r * math.cos(t / 60 * math.pi), cy + r * math.sin(t / 60 * math.pi) * 0.5)
                for t in range(121)], (170, 220, 190, 22), 2.0)
    motif.line([(-10, cy), (w + 10, cy)], (170, 220, 190, 22), 2.0)
    image.alpha_composite(motif.downscaled())

    grain = noise(size, scale, rng)
    light_grain = grain.point(lambda v: max(0, v - 200) // 5)
    dark_grain = grain.point(lambda v: max(0, 56 - v) // 3)
    image = Image.composite(Image.new("RGBA", pixels, (255, 255, 255, 255)), image, light_grain)
    image = darken(image, dark_grain)

    edge = Image.new("L", pixels, 0)
    ImageDraw.Draw(edge).rectangle(pixel_box((0, 0, w - 1, h - 1), scale), outline=150,
                                   width=10 * scale)
    return darken(image, edge.filter(ImageFilter.GaussianBlur(22 * scale)))


def panel_shadows(size, scale):
    layer = Image.new("L", scaled(size, scale), 0)
    draw = ImageDraw.Draw(layer)
    for left, top, width, height in BUTTONS.values():
        box = (left - 1, top + 2, left + width, top + height + 2)
        draw.rectangle(pixel_box(box, scale), fill=190)
    return layer.filter(ImageFilter.GaussianBlur(5 * scale))


def draw_badge(image, centre, radius, scale):
    """The web site's round badge: a green ring around 'N11' on dark blue."""
    cx, cy = centre
    badge = Layer(BACKGROUND_SIZE, scale)
    badge.ellipse(cx + 1, cy + 2, radius + 1, radius + 1, (0, 0, 0, 110))
    badge.ellipse(cx, cy, radius, radius, (90, 200, 90, 255))
    badge.ellipse(cx, cy, radius - 2.4, radius - 2.4, (16, 70, 40, 255))
    badge.ellipse(cx, cy, radius - 4.2, radius - 4.2, (230, 240, 235, 255))
    badge.ellipse(cx, cy, radius - 5.2, radius - 5.2, (14, 30, 62, 255))
    # pentagon seams of a football across the face
    for i in range(5):
        a = math.radians(-90 + i * 72)
        inner, outer = (radius - 5.2) * 0.52, radius - 5.2
        badge.line([(cx + inner * math.cos(a), cy + inner * math.sin(a)),
                    (cx + outer * math.cos(a), cy + outer * math.sin(a))],
                   (60, 90, 140, 255), 0.9)
    badge.ellipse(cx, cy - radius * 0.02, (radius - 5.2) * 0.62, (radius - 5.2) * 0.62,
                  (20, 42, 84, 255))
    shine = Layer(BACKGROUND_SIZE, scale)
    shine.ellipse(cx, cy - radius * 0.45, radius * 0.62, radius * 0.34, (255, 255, 255, 34))
    badge.image.alpha_composite(shine.image)
    image.alpha_composite(badge.downscaled())
    rgb = image.convert("RGB")
    shadowed_text(rgb, (cx, cy + 1), "N11", font(FONT_BOLD, 17, scale), scale, shadow=(0, 0, 0),
                  shadow_alpha=200, blur=1.5, offset=(1, 1), anchor="mm")
    return rgb


def draw_header(image, scale):
    w = BACKGROUND_SIZE[0]
    title_font = font(FONT_BOLD, 38, scale)
    shadowed_text(image, (18, 12), TITLE, title_font, scale, shadow=(0, 4, 12),
                  shadow_alpha=230, blur=4, offset=(2, 3))
    gradient_text(image, (18, 12), TITLE, title_font, scale, (255, 255, 255),
                  (206, 222, 240))
    subtitle_font = font(FONT_REGULAR, 13, scale)
    shadowed_text(image, (20, 60), SUBTITLE, subtitle_font, scale, fill=(176, 200, 226),
                  shadow_alpha=160, blur=1.5, offset=(1, 1))
    # a green accent under the title
    accent = Layer(BACKGROUND_SIZE, scale)
    accent.rectangle(20, 84, 92, 86, (110, 210, 100, 255))
    accent.rectangle(92, 84.8, 300, 85.2, (110, 210, 100, 70))
    rgba = image.convert("RGBA")
    rgba.alpha_composite(accent.downscaled())
    image.paste(rgba.convert("RGB"))

    domain_font = font(FONT_CONDENSED_BOLD, 9, scale)
    domain_xy = (BADGE_CENTRE[0], BADGE_CENTRE[1] + BADGE_RADIUS + 12)
    shadowed_text(image, domain_xy, DOMAIN, domain_font, scale, fill=(150, 214, 140),
                  shadow_alpha=180, blur=1.2, offset=(1, 1), anchor="mm")

    prompt_font = font(FONT_BOLD, 10, scale)
    draw = ImageDraw.Draw(image)
    draw.polygon(pixel_triangle((18, 108), (26, 108), (22, 113), scale), fill=(120, 214, 110))
    end = draw_spaced_text(draw, (32 * scale, 105 * scale), PROMPT, prompt_font,
                           (232, 240, 248), 1.3 * scale) / scale
    line = Layer(BACKGROUND_SIZE, scale)
    line.rectangle(end + 10, 110.6, w - 17, 111.4, (120, 150, 190, 90))
    rgba = image.convert("RGBA")
    rgba.alpha_composite(line.downscaled())
    image.paste(rgba.convert("RGB"))


def pixel_triangle(a, b, tip, scale):
    """A small pixel-art triangle, a flat edge from pixel a to pixel b and a point at pixel
    tip below it, as the polygon that covers the same area at scale: there the point is
    scale pixels wide, and at scale 1 its two corners are one."""
    far = scale - 1                         # from a pixel's near side to its far side
    corners = [(a[0] * scale, a[1] * scale), (b[0] * scale + far, b[1] * scale),
               (tip[0] * scale + far, tip[1] * scale + far),
               (tip[0] * scale, tip[1] * scale + far)]
    return [p for i, p in enumerate(corners) if p != corners[i - 1]]


def draw_button_frame(draw, left, top, width, height, scale):
    """The frame the program gives an unpressed button: one 96-dpi pixel wide."""
    right, bottom = left + width - 1, top + height - 1
    light, dark = BUTTON_FRAME["light"], BUTTON_FRAME["dark"]
    draw.rectangle(pixel_box((left, top, right - 1, top), scale), fill=light)
    draw.rectangle(pixel_box((left, top, left, bottom - 1), scale), fill=light)
    draw.rectangle(pixel_box((left, bottom, right, bottom), scale), fill=dark)
    draw.rectangle(pixel_box((right, top, right, bottom), scale), fill=dark)


def draw_footer(image, scale):
    credit_font = font(FONT_REGULAR, 11, scale)
    web_font = font(FONT_BOLD, 11, scale)
    shadowed_text(image, (18, 538), f"Made by {AUTHOR} \u00b7 {RELEASE_DATE}", credit_font,
                  scale, fill=(188, 198, 212), shadow_alpha=160, blur=1.2, offset=(1, 1))
    shadowed_text(image, (18, 555), f"www.{DOMAIN}", web_font, scale, fill=(120, 210, 110),
                  shadow_alpha=160, blur=1.2, offset=(1, 1))


def background_picture(weather_pictures, scale):
    size = BACKGROUND_SIZE
    rng = random.Random(506578)
    image = background_base(size, rng, scale)
    image = darken(image, panel_shadows(size, scale), (0, 2, 6))
    image = draw_badge(image, BADGE_CENTRE, BADGE_RADIUS, scale)
    draw_header(image, scale)
    draw_footer(image, scale)
    draw = ImageDraw.Draw(image)
    for name, (left, top, width, height) in BUTTONS.items():
        draw_button_frame(draw, left, top, width, height, scale)
        image.paste(weather_pictures[name], ((left + 1) * scale, (top + 1) * scale))
    return image


# =============================================================================================
# The icon


def icon_art(size):
    """The icon's picture as rows of ink characters (see ICON_INKS_16)."""
    grid = [["."] * size for _ in range(size)]

    def fill(x0, y0, x1, y1, ink):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                grid[y][x] = ink

    if size == 32:
        fill(2, 5, 30, 28, "S")              # shadow, one pixel right and down
        fill(1, 3, 29, 27, "K")              # outline
        fill(2, 4, 28, 8, "C")               # title bar
        fill(24, 5, 27, 7, "X")              # close box
        fill(2, 10, 28, 26, "W")             # window body
        for y, x1 in ((13, 24), (16, 20), (19, 25), (22, 16)):
            fill(5, y, x1, y, "L")
    else:
        fill(1, 2, 15, 14, "S")
        fill(0, 1, 14, 13, "K")
        fill(1, 2, 13, 4, "C")
        fill(11, 3, 12, 3, "X")
        fill(1, 6, 13, 12, "W")
        for y, x1 in ((8, 10), (10, 8)):
            fill(3, y, x1, y, "L")
    return ["".join(row) for row in grid]


def icon_dib(art, bits, inks):
    """An icon image as stored in an RT_ICON resource: header, palette, colour bitmap and
    transparency mask, rows bottom-up and padded to four bytes."""
    size = len(art)
    palette = MONO_PALETTE if bits == 1 else VGA_PALETTE
    xor_stride = ((size * bits + 31) // 32) * 4
    and_stride = ((size + 31) // 32) * 4
    xor_rows, and_rows = [], []
    for row in reversed(art):
        indices = [0 if ch == "." else inks[ch] for ch in row]
        xor_rows.append(pack_bits(indices, bits, xor_stride))
        and_rows.append(pack_bits([1 if ch == "." else 0 for ch in row], 1, and_stride))
    xor_data, and_data = b"".join(xor_rows), b"".join(and_rows)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, bits, 0,
                         len(xor_data) + len(and_data), 0, 0, 0, 0)
    colours = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in palette)
    return header + colours + xor_data + and_data


def pack_bits(values, bits, stride):
    """Packs pixel values, leftmost first in the high bits, into a padded row."""
    per_byte = 8 // bits
    out = bytearray(stride)
    for i, v in enumerate(values):
        out[i // per_byte] |= v << (8 - bits * (i % per_byte + 1))
    return bytes(out)


def icon_images():
    """(size, colour count, bits, dib) for the three images, in resource order."""
    return [
        (32, 2, 1, icon_dib(icon_art(32), 1, ICON_INKS_2)),
        (32, 16, 4, icon_dib(icon_art(32), 4, ICON_INKS_16)),
        (16, 16, 4, icon_dib(icon_art(16), 4, ICON_INKS_16)),
    ]


def icon_group(images):
    data = struct.pack("<HHH", 0, 1, len(images))
    for (size, colours, bits, dib), res_id in zip(images, ICON_RESOURCE_IDS):
        data += struct.pack("<BBBBHHIH", size, size, colours, 0, 1, bits, len(dib), res_id)
    return data


def icon_file(images):
    data = struct.pack("<HHH", 0, 1, len(images))
    offset = len(data) + 16 * len(images)
    for size, colours, bits, dib in images:
        data += struct.pack("<BBBBHHII", size, size, colours, 0, 1, bits, len(dib), offset)
        offset += len(dib)
    return data + b"".join(dib for _, _, _, dib in images)


# =============================================================================================


class ArtworkError(Exception):
    """The drawn or encoded artwork breaks one of the rules the program relies on."""


def check_panels(background, weather_pictures, scale):
    """The weather buttons lie exactly over the background's panels, so that the window looks
    the same with the buttons hidden: each panel's edge is one 96-dpi pixel of the button's
    frame colours, and its inside is the weather picture, pixel for pixel."""
    light, dark = BUTTON_FRAME["light"], BUTTON_FRAME["dark"]
    k = scale
    for name, (left, top, width, height) in BUTTONS.items():
        x0, y0 = left * k, top * k
        x1, y1 = (left + width) * k, (top + height) * k     # exclusive
        strips = [
            ("top edge", (x0, y0, x1 - k, y0 + k), light),
            ("left edge", (x0, y0, x0 + k, y1 - k), light),
            ("bottom edge", (x0, y1 - k, x1, y1), dark),
            ("right edge", (x1 - k, y0, x1, y1), dark),
        ]
        for what, box, colour in strips:
            colours = background.crop(box).getcolors()
            if colours is None or [c for _, c in colours] != [colour]:
                raise ArtworkError(f"{name} panel at scale {k}: {what} is not {colour}")
        inside = background.crop((x0 + k, y0 + k, x1 - k, y1 - k))
        picture = weather_pictures[name]
        if inside.size != picture.size or ImageChops.difference(inside, picture).getbbox():
            raise ArtworkError(f"{name} panel at scale {k} differs from the {name} picture")


def draw_pictures(scale):
    """The five pictures drawn at scale, by name, before encoding."""
    weather_pictures = {name: weather_picture(name, scale) for name in BUTTONS}
    background = background_picture(weather_pictures, scale)
    check_panels(background, weather_pictures, scale)
    return {"background": background, **weather_pictures, "about": about_picture(scale)}


def jpeg_bytes(image, scale, name):
    out = io.BytesIO()
    image.save(out, "JPEG", **JPEG_OPTIONS[scale])
    interval = RESTART_INTERVALS.get(name, {}).get(scale)
    if interval is None:
        return out.getvalue()
    if shutil.which("jpegtran") is None:
        raise ArtworkError("jpegtran is missing: apt-get install libjpeg-turbo-progs")
    added = subprocess.run(["jpegtran", "-copy", "none", "-optimize", "-restart", f"{interval}B"],
                           input=out.getvalue(), capture_output=True, check=True)
    return added.stdout


def check_jpeg_frame(data, size, what):
    """The program's decoder and the tests that compare it with Windows' own expect baseline,
    8-bit, three components, none subsampled, all in one scan."""
    frames, scans, at = [], 0, 2
    if data[:2] != b"\xff\xd8":
        raise ArtworkError(f"{what}: not a JPEG stream")
    while at + 4 <= len(data):
        if data[at] != 0xFF:
            raise ArtworkError(f"{what}: no marker at byte {at}")
        marker = data[at + 1]
        length = struct.unpack(">H", data[at + 2:at + 4])[0]
        segment = data[at + 4:at + 2 + length]
        if 0xC0 <= marker <= 0xCF and marker not in (0xC4, 0xC8, 0xCC):
            frames.append((marker, segment))
        if marker == 0xDA:
            scans += 1
            break               # entropy-coded data follows; one scan is all we allow
        at += 2 + length
    if len(frames) != 1 or frames[0][0] != 0xC0 or scans != 1:
        raise ArtworkError(f"{what}: not a single baseline (SOF0) frame and scan")
    segment = frames[0][1]
    precision, height, width, count = struct.unpack(">BHHB", segment[:6])
    sampling = [segment[6 + 3 * i + 1] for i in range(count)]
    if (precision, (width, height), count, sampling) != (8, size, 3, [0x11] * 3):
        raise ArtworkError(f"{what}: {precision}-bit, {width}x{height}, {count} components, "
                           f"sampling {sampling}: not 8-bit 4:4:4 of size {size}")


def check_resemblance(drawn):
    """The 2x pictures averaged over 2x2 pixels must show the 96-dpi scene: anything drawn at
    the wrong size or place, or a random sequence that no longer matches (flakes and streaks
    elsewhere), shows as a larger mean difference. Some difference remains, as letters are
    hinted to each size's own pixels and the grain is finer."""
    for name, mean in shrunk_differences(drawn[2], drawn[1], 2).items():
        if sum(mean) / 3 > RESEMBLANCE_LIMITS[name]:
            raise ArtworkError(f"{name} at scale 2, averaged to the 96-dpi size, is "
                               f"{sum(mean) / 3:.2f} levels from the 96-dpi picture on average "
                               f"(at most {RESEMBLANCE_LIMITS[name]})")


def artwork():
    """Every file the script makes, as {path relative to ROOT: bytes}, and the pictures as
    drawn, {scale: {name: image}}."""
    files, drawn = {}, {}
    for scale, folder in PICTURE_SETS.items():
        drawn[scale] = draw_pictures(scale)
        for name, image in drawn[scale].items():
            path = (folder / f"{name}.jpg").relative_to(ROOT)
            data = jpeg_bytes(image, scale, name)
            check_jpeg_frame(data, image.size, str(path))
            files[path] = data
    check_resemblance(drawn)
    images = icon_images()
    icon_dir = ICON_DIR.relative_to(ROOT)
    for (_, _, _, dib), res_id in zip(images, ICON_RESOURCE_IDS):
        files[icon_dir / f"icon-{res_id}.dib"] = dib
    files[icon_dir / f"group-{ICON_GROUP_ID}.bin"] = icon_group(images)
    files[icon_dir / "app.ico"] = icon_file(images)
    return files, drawn


def write_files(files):
    for path, data in files.items():
        (ROOT / path).parent.mkdir(parents=True, exist_ok=True)
        (ROOT / path).write_bytes(data)


def stale_files(files):
    """Differences between the files made now and those in the tree: changed, missing, and
    pictures or icon files the script no longer makes."""
    problems = []
    for path, data in files.items():
        on_disk = ROOT / path
        if not on_disk.is_file():
            problems.append(f"missing: {path}")
        elif on_disk.read_bytes() != data:
            problems.append(f"differs: {path}")
    folders = {ROOT / path.parent for path in files}
    for folder in sorted(f for f in folders if f.is_dir()):
        for on_disk in sorted(folder.iterdir()):
            if on_disk.is_file() and on_disk.relative_to(ROOT) not in files:
                problems.append(f"not made by this script: {on_disk.relative_to(ROOT)}")
    return problems


# ---------------------------------------------------------------------------------------------
# Measurements for choosing the JPEG quality and for telling whether the sets still agree


def channel_difference(a, b):
    """Mean and largest absolute difference per channel (R, G, B) between two RGB images."""
    stat = ImageStat.Stat(ImageChops.difference(a, b))
    return stat.mean, [high for _, high in stat.extrema]


def decoded(data):
    image = Image.open(io.BytesIO(data))
    image.load()
    return image.convert("RGB")


def panel_differences(files, scale):
    """How far each panel of the encoded background is from its encoded weather picture."""
    folder = PICTURE_SETS[scale].relative_to(ROOT)
    background = decoded(files[folder / "background.jpg"])
    k = scale
    result = {}
    for name, (left, top, width, height) in BUTTONS.items():
        inside = background.crop(((left + 1) * k, (top + 1) * k,
                                  (left + width - 1) * k, (top + height - 1) * k))
        result[name] = channel_difference(inside, decoded(files[folder / f"{name}.jpg"]))
    return result


def shrunk_differences(large, small, factor):
    """Mean difference per channel between each large picture averaged over factor x factor
    pixels and the small picture of the same name."""
    return {name: channel_difference(large[name].reduce(factor), small[name])[0]
            for name in small}


def report(files, drawn):
    """Sizes per file, panel against picture after encoding, and the 2x set shrunk to the
    96-dpi size against the 96-dpi set."""
    def fmt(values, pattern):
        return " ".join(pattern % v for v in values)

    print("file                                  bytes")
    for scale, folder in PICTURE_SETS.items():
        total = 0
        for name in drawn[scale]:
            path = (folder / f"{name}.jpg").relative_to(ROOT)
            total += len(files[path])
            print(f"{str(path):36} {len(files[path]):7}")
        options = JPEG_OPTIONS[scale]
        print(f"{'  all at scale %d (quality %d)' % (scale, options['quality']):36} {total:7}"
              f"  ({total / 1024:.1f} KiB)")
    print()
    print("panel inside the background against its picture, after encoding (R G B)")
    for scale in PICTURE_SETS:
        for name, (mean, largest) in panel_differences(files, scale).items():
            print(f"  scale {scale} {name:5}  mean {fmt(mean, '%5.2f')}"
                  f"   largest {fmt(largest, '%3d')}")
    print()
    print("2x pictures averaged over 2x2 pixels against the 96-dpi pictures, mean (R G B)")
    encoded = {scale: {name: decoded(files[(folder / f"{name}.jpg").relative_to(ROOT)])
                       for name in drawn[scale]} for scale, folder in PICTURE_SETS.items()}
    before = shrunk_differences(drawn[2], drawn[1], 2)
    after = shrunk_differences(encoded[2], encoded[1], 2)
    for name in drawn[1]:
        print(f"  {name:10}  drawn {fmt(before[name], '%5.2f')}"
              f"   encoded {fmt(after[name], '%5.2f')}")


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--check", action="store_true",
                        help="write nothing; fail if any file in the tree differs from what "
                             "the script makes now")
    parser.add_argument("--report", action="store_true",
                        help="also print sizes and how closely the pictures agree")
    args = parser.parse_args(argv)

    try:
        files, drawn = artwork()
    except ArtworkError as error:
        sys.exit(f"make_artwork: {error}")
    if args.report:
        report(files, drawn)
    if not args.check:
        write_files(files)
        return
    problems = stale_files(files)
    for problem in problems:
        print(problem, file=sys.stderr)
    if problems:
        sys.exit("make_artwork: the artwork in the tree is not what this script makes")
    print(f"make_artwork: all {len(files)} files are as this script makes them")


if __name__ == "__main__":
    main(sys.argv[1:])
