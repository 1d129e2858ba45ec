#!/usr/bin/python3
"""Draws the page's art into WebUI/: panel plates, knob, jack, logo, keyboard frame, the raster
still and video, and copies the seven-segment font.

Run from anywhere: /usr/bin/python3 tools/art/make_art.py
Needs Debian's python3-pil, ffmpeg and fonts-dseg (apt-get install python3-pil ffmpeg fonts-dseg).
The output is deterministic (fixed seeds, bit-exact encoder flags), so re-running it after a change
shows up in git as a change only where the drawing changed.
"""

import math
import random
import shutil
import subprocess
import sys
from pathlib import Path

from PIL import Image, ImageDraw, ImageFilter, ImageFont

ROOT = Path(__file__).resolve().parents[2]
WEBUI = ROOT / "WebUI"
IMG = WEBUI / "img"
FONTS = WEBUI / "fonts"

SEGMENT_FONT = Path("/usr/share/fonts/truetype/dseg/DSEG7Classic-Regular.ttf")
WORDMARK_FONT = Path("/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf")

# Theme colours (the page's style sheet uses the same values).
PLATE = (0x33, 0x35, 0x2A)
BG_DEEP = (0x17, 0x18, 0x0F)
BORDER_HI = (0x5F, 0x62, 0x50)
BORDER_LO = (0x23, 0x24, 0x1C)
TEXT = (0xD9, 0xD0, 0xA7)
TEXT_DIM = (0x8D, 0x8F, 0x77)
ACCENT = (0xB5, 0xE3, 0xD0)
ACCENT_DEEP = (0x6F, 0xA0, 0x8D)
SCOPE_BG = (0x0C, 0x0D, 0x08)
SCOPE_GRID = (0x23, 0x24, 0x1C)

SS = 4  # supersampling factor for the round parts


def mix(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(len(a)))


def save_png(image, name, mode):
    assert image.mode == mode, (name, image.mode)
    path = IMG / name
    image.save(path, format="PNG", optimize=True)
    return path


# ---------------------------------------------------------------------------------------------
# Plates


def brushed_plate(w, h, seed, base=PLATE, horizontal=False):
    """Dark olive plate with fine brushed grain and a faint light fall-off towards the bottom."""
    rng = random.Random(seed)
    long_side, short_side = (w, h) if horizontal else (h, w)
    # One grain value per line across the brushing, stretched along it, plus fine speckle.
    streaks = Image.new("L", (short_side, 1))
    streaks.putdata([128 + int(rng.gauss(0, 10)) for _ in range(short_side)])
    streaks = streaks.resize((short_side, long_side), Image.NEAREST)
    if horizontal:
        streaks = streaks.transpose(Image.TRANSPOSE)
    speckle = Image.effect_noise((w, h), 9).filter(ImageFilter.BoxBlur(0.6))
    grain = Image.blend(streaks, speckle, 0.35)

    plate = Image.new("RGB", (w, h), base)
    lighter = Image.new("RGB", (w, h), mix(base, (255, 255, 255), 0.06))
    darker = Image.new("RGB", (w, h), mix(base, (0, 0, 0), 0.18))
    hi_mask = grain.point(lambda v: max(0, v - 128) * 4)
    lo_mask = grain.point(lambda v: max(0, 128 - v) * 4)
    plate = Image.composite(lighter, plate, hi_mask)
    plate = Image.composite(darker, plate, lo_mask)

    # Gentle vertical shading: lit from above.
    shade = Image.linear_gradient("L").resize((w, h)).point(lambda v: int(v * 0.22))
    plate = Image.composite(Image.new("RGB", (w, h), mix(base, (0, 0, 0), 0.45)), plate, shade)
    return plate


def bevel(image, width=2, hi=BORDER_HI, lo=(0x16, 0x17, 0x10)):
    d = ImageDraw.Draw(image)
    w, h = image.size
    for i in range(width):
        t = i / max(1, width)
        d.line([(i, i), (w - 1 - i, i)], fill=mix(hi, PLATE, t))
        d.line([(i, i), (i, h - 1 - i)], fill=mix(hi, PLATE, t * 0.5 + 0.3))
        d.line([(i, h - 1 - i), (w - 1 - i, h - 1 - i)], fill=mix(lo, PLATE, t))
        d.line([(w - 1 - i, i), (w - 1 - i, h - 1 - i)], fill=mix(lo, PLATE, t * 0.5 + 0.2))


def engraved_line(draw, p0, p1):
    """A cut into the plate: dark groove with a light lower lip."""
    (x0, y0), (x1, y1) = p0, p1
    draw.line([(x0, y0), (x1, y1)], fill=(0x1A, 0x1B, 0x13))
    if y0 == y1:
        draw.line([(x0, y0 + 1), (x1, y1 + 1)], fill=(0x4B, 0x4D, 0x3F))
    else:
        draw.line([(x0 + 1, y0), (x1 + 1, y1)], fill=(0x4B, 0x4D, 0x3F))


def engraved_rect(draw, box):
    x0, y0, x1, y1 = box
    engraved_line(draw, (x0, y0), (x1, y0))
    engraved_line(draw, (x0, y0), (x0, y1))
    draw.line([(x0, y1), (x1, y1)], fill=(0x4B, 0x4D, 0x3F))
    draw.line([(x1, y0), (x1, y1)], fill=(0x4B, 0x4D, 0x3F))
    draw.line([(x0 + 1, y1 - 1), (x1 - 1, y1 - 1)], fill=(0x1A, 0x1B, 0x13))
    draw.line([(x1 - 1, y0 + 1), (x1 - 1, y1 - 1)], fill=(0x1A, 0x1B, 0x13))


def engraved_text(image, xy, text, size, font_path=WORDMARK_FONT, spacing=0.18):
    draw = ImageDraw.Draw(image)
    font = ImageFont.truetype(str(font_path), size)
    x, y = xy
    for ch in text:
        draw.text((x, y + 1), ch, font=font, fill=(0x4B, 0x4D, 0x3F))
        draw.text((x, y), ch, font=font, fill=(0x19, 0x1A, 0x12))
        x += font.getlength(ch) + size * spacing
    return x


def screw(image, cx, cy, r, angle):
    """A slotted screw head sunk into the plate, drawn supersampled."""
    size = int((r + 3) * 2 * SS)
    layer = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    d = ImageDraw.Draw(layer)
    c = size / 2
    R = r * SS
    # Countersink shadow.
    d.ellipse([c - R - 2 * SS, c - R - 2 * SS, c + R + 2 * SS, c + R + 2 * SS], fill=(0x12, 0x13, 0x0D, 200))
    # Head: radial gradient, lit from the upper left.
    steps = 24
    for i in range(steps):
        t = i / (steps - 1)
        rr = R * (1 - t * 0.92)
        off = t * R * 0.25
        col = mix((0x3A, 0x3B, 0x31), (0x9A, 0x9B, 0x88), t ** 0.8)
        d.ellipse([c - rr - off, c - rr - off, c + rr - off, c + rr - off], fill=col + (255,))
    # Slot.
    dx, dy = math.cos(angle) * R * 0.85, math.sin(angle) * R * 0.85
    nx, ny = -math.sin(angle) * SS * 0.9, math.cos(angle) * SS * 0.9
    d.polygon([(c - dx - nx, c - dy - ny), (c + dx - nx, c + dy - ny), (c + dx + nx, c + dy + ny), (c - dx + nx, c - dy + ny)],
              fill=(0x15, 0x16, 0x10, 255))
    d.line([(c - dx + nx, c - dy + ny), (c + dx + nx, c + dy + ny)], fill=(0xB0, 0xB1, 0x9C, 160), width=max(1, SS // 2))
    layer = layer.resize((size // SS, size // SS), Image.LANCZOS)
    image.paste(layer, (int(round(cx - layer.width / 2)), int(round(cy - layer.height / 2))), layer)


def corner_screws(image, rng, inset=9, r=4.5):
    w, h = image.size
    for (x, y) in [(inset, inset), (w - 1 - inset, inset), (inset, h - 1 - inset), (w - 1 - inset, h - 1 - inset)]:
        screw(image, x, y, r, rng.uniform(0, math.pi))


def rack_rail(image, rng, width=24):
    """Left-hand rail with its own bevel and two screws (the panels at the chassis edge)."""
    w, h = image.size
    d = ImageDraw.Draw(image)
    d.rectangle([0, 0, width, h - 1], fill=mix(PLATE, (0, 0, 0), 0.12))
    engraved_line(d, (width, 3), (width, h - 4))
    rail = image.crop((0, 0, width, h))
    bevel(rail, 2)
    image.paste(rail, (0, 0))
    for y in (12, h - 13):
        screw(image, width / 2, y, 5, rng.uniform(0, math.pi))


def panel(name, w, h, seed, rail=False, mode="RGB", extras=None):
    rng = random.Random(seed * 7919)
    image = brushed_plate(w, h, seed)
    bevel(image, 2)
    d = ImageDraw.Draw(image)
    left = 30 if rail else 8
    # Engraved rule under the heading row (headings sit 19 px down, 11 px tall).
    if h > 60:
        engraved_line(d, (left, 35), (w - 9, 35))
    if extras:
        extras(image, d, rng)
    if rail:
        rack_rail(image, rng)
        screw(image, w - 10, 10, 4.5, rng.uniform(0, math.pi))
        screw(image, w - 10, h - 11, 4.5, rng.uniform(0, math.pi))
    else:
        corner_screws(image, rng)
    if mode == "RGBA":
        image = rounded_alpha(image, 6)
    return image


def rounded_alpha(image, radius):
    w, h = image.size
    mask = Image.new("L", (w * SS, h * SS), 0)
    ImageDraw.Draw(mask).rounded_rectangle([0, 0, w * SS - 1, h * SS - 1], radius * SS, fill=255)
    mask = mask.resize((w, h), Image.LANCZOS)
    rgba = image.convert("RGBA")
    rgba.putalpha(mask)
    return rgba


def inset_window(d, box):
    """A recessed area for displays (graphs, pads): engraved frame, darker floor."""
    x0, y0, x1, y1 = box
    d.rectangle(box, fill=mix(PLATE, (0, 0, 0), 0.25))
    engraved_rect(d, box)


def vent_slots(d, x0, y0, x1, count, gap=6):
    for i in range(count):
        y = y0 + i * gap
        engraved_line(d, (x0, y), (x1, y))


# ---------------------------------------------------------------------------------------------
# Controls


def knob_face():
    size = 69
    S = size * SS
    img = Image.new("RGBA", (S, S), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    c = S / 2
    # Knurled skirt.
    R = 33.5 * SS
    d.ellipse([c - R, c - R, c + R, c + R], fill=(0x15, 0x16, 0x10, 255))
    ridges = 40
    for i in range(ridges):
        a0 = 2 * math.pi * i / ridges
        a1 = a0 + math.pi / ridges
        r_in = 25 * SS
        pts = [(c + math.cos(a0) * r_in, c + math.sin(a0) * r_in),
               (c + math.cos(a0) * (R - SS), c + math.sin(a0) * (R - SS)),
               (c + math.cos(a1) * (R - SS), c + math.sin(a1) * (R - SS)),
               (c + math.cos(a1) * r_in, c + math.sin(a1) * r_in)]
        light = 0.5 + 0.5 * math.cos(a0 + math.pi * 0.75)
        d.polygon(pts, fill=mix((0x26, 0x27, 0x1E), (0x58, 0x5A, 0x4A), light) + (255,))
    # Cap: dished metal, lit from the upper left.
    Rc = 25 * SS
    d.ellipse([c - Rc - SS, c - Rc - SS, c + Rc + SS, c + Rc + SS], fill=(0x0F, 0x10, 0x0B, 255))
    steps = 40
    for i in range(steps):
        t = i / (steps - 1)
        rr = Rc * (1 - t * 0.97)
        off = t * Rc * 0.18
        col = mix((0x2B, 0x2C, 0x22), (0x6E, 0x70, 0x5D), t ** 1.4)
        d.ellipse([c - rr - off, c - rr - off, c + rr - off, c + rr - off], fill=col + (255,))
    # Fine concentric turning marks on the cap.
    for k in range(3, 24, 3):
        rr = k * SS
        d.ellipse([c - rr, c - rr, c + rr, c + rr], outline=(0x80, 0x82, 0x6C, 28), width=SS // 2)
    return img.resize((size, size), Image.LANCZOS)


def jack_socket():
    size = 34
    S = size * SS
    img = Image.new("RGBA", (S, S), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    c = S / 2
    # Hex nut.
    R = 16.5 * SS
    hexagon = [(c + math.cos(math.pi / 6 + k * math.pi / 3) * R, c + math.sin(math.pi / 6 + k * math.pi / 3) * R) for k in range(6)]
    d.polygon(hexagon, fill=(0x4A, 0x4B, 0x3F, 255))
    for k in range(6):
        a = math.pi / 6 + k * math.pi / 3
        b = a + math.pi / 3
        mid = (a + b) / 2
        light = 0.5 + 0.5 * math.cos(mid + math.pi * 0.75)
        tri = [(c, c), (c + math.cos(a) * R, c + math.sin(a) * R), (c + math.cos(b) * R, c + math.sin(b) * R)]
        d.polygon(tri, fill=mix((0x34, 0x35, 0x2B), (0x9C, 0x9D, 0x8A), light) + (255,))
    # Threaded barrel.
    for i in range(16):
        t = i / 15
        rr = (11.5 - t * 2.5) * SS
        d.ellipse([c - rr, c - rr, c + rr, c + rr], fill=mix((0x5C, 0x5D, 0x50), (0xC4, 0xC3, 0xB0), t) + (255,))
    # Hole.
    rh = 6.5 * SS
    d.ellipse([c - rh - SS, c - rh - SS, c + rh + SS, c + rh + SS], fill=(0x20, 0x21, 0x19, 255))
    d.ellipse([c - rh, c - rh, c + rh, c + rh], fill=(0x05, 0x05, 0x03, 255))
    return img.resize((size, size), Image.LANCZOS)


def logo():
    w, h = 1009, 374
    S = 2
    img = Image.new("RGBA", (w * S, h * S), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    text = "VANTARO"
    size = 250
    while True:  # largest size whose spaced wordmark fits with a margin
        font = ImageFont.truetype(str(WORDMARK_FONT), size * S)
        spacing = size * 0.09 * S
        widths = [font.getlength(ch) for ch in text]
        total = sum(widths) + spacing * (len(text) - 1)
        if total <= (w - 60) * S:
            break
        size -= 2
    x = (w * S - total) / 2
    top = 40 * S
    # Cream letters with a darker lower half, as if stamped in enamel.
    letters = Image.new("L", img.size, 0)
    ld = ImageDraw.Draw(letters)
    for ch, cw in zip(text, widths):
        ld.text((x, top), ch, font=font, fill=255)
        x += cw + spacing
    gradient = Image.linear_gradient("L").resize(img.size)
    fill = Image.composite(Image.new("RGBA", img.size, mix(TEXT, (0x80, 0x78, 0x58), 0.55) + (255,)),
                           Image.new("RGBA", img.size, TEXT + (255,)), gradient)
    img.paste(fill, (0, 0), letters)
    # Accent sine stroke under the wordmark.
    y0 = 318 * S
    amp = 16 * S
    pts = []
    x_start, x_end = (w * S - total) / 2, (w * S + total) / 2
    for i in range(401):
        t = i / 400
        pts.append((x_start + t * (x_end - x_start), y0 + math.sin(t * 2 * math.pi * 3) * amp * (1 - abs(2 * t - 1) ** 3)))
    d.line(pts, fill=ACCENT + (255,), width=9 * S, joint="curve")
    return img.resize((w, h), Image.LANCZOS)


# ---------------------------------------------------------------------------------------------
# Keyboard frame: the keys are drawn here, the page lays transparent hit areas over them.

LOW_NOTE, HIGH_NOTE = 36, 91
BLACK_STEPS = {1, 3, 6, 8, 10}


def keyboard_frame():
    w, h = 1533, 208
    scale = w / 1536.0  # the art is stretched over the 1536 px wide keyboard row
    pad_left, pad_right, pad_v = 152 * scale, 40 * scale, 10
    image = brushed_plate(w, h, 23, horizontal=True)
    bevel(image, 2)
    d = ImageDraw.Draw(image)
    rng = random.Random(23)

    keys_x0, keys_x1 = pad_left, w - pad_right
    keys_y0, keys_y1 = pad_v, h - pad_v
    # Key bed.
    d.rectangle([keys_x0 - 3, keys_y0 - 3, keys_x1 + 3, keys_y1 + 2], fill=(0x0B, 0x0B, 0x08))

    whites = [n for n in range(LOW_NOTE, HIGH_NOTE + 1) if n % 12 not in BLACK_STEPS]
    blacks = [n for n in range(LOW_NOTE, HIGH_NOTE + 1) if n % 12 in BLACK_STEPS]
    span = keys_x1 - keys_x0
    kw = span / len(whites)
    for i, _ in enumerate(whites):
        x0 = keys_x0 + i * kw + 1
        x1 = keys_x0 + (i + 1) * kw - 1
        for y in range(int(keys_y0), int(keys_y1)):
            t = (y - keys_y0) / (keys_y1 - keys_y0)
            col = mix((0xC9, 0xC0, 0x98), (0xE4, 0xDC, 0xBA), min(1.0, t * 1.6)) if t < 0.92 else mix((0xE4, 0xDC, 0xBA), (0x9A, 0x92, 0x70), (t - 0.92) / 0.08)
            d.line([(x0, y), (x1, y)], fill=col)
        d.line([(x0, keys_y0), (x0, keys_y1 - 1)], fill=(0xF0, 0xEA, 0xCC))
        d.line([(x1, keys_y0), (x1, keys_y1 - 1)], fill=(0x8E, 0x87, 0x66))
    bw = span * 0.024
    bh = (keys_y1 - keys_y0) * 0.58
    for n in blacks:
        below = sum(1 for m in whites if m < n)
        cx = keys_x0 + below * kw
        x0, x1 = cx - bw / 2, cx + bw / 2
        d.rectangle([x0 - 1, keys_y0, x1 + 1, keys_y0 + bh + 2], fill=(0x06, 0x06, 0x04))
        for y in range(int(keys_y0), int(keys_y0 + bh)):
            t = (y - keys_y0) / bh
            col = mix((0x1E, 0x1F, 0x18), (0x33, 0x34, 0x2A), t) if t < 0.86 else mix((0x45, 0x46, 0x3A), (0x14, 0x15, 0x10), (t - 0.86) / 0.14)
            d.line([(x0, y), (x1, y)], fill=col)
        d.line([(x0 + 3, keys_y0 + 2), (x0 + 3, keys_y0 + bh * 0.8)], fill=(0x50, 0x51, 0x44))
    # Felt strip over the key tops.
    d.rectangle([keys_x0 - 3, keys_y0 - 3, keys_x1 + 3, keys_y0 + 2], fill=(0x2A, 0x14, 0x12))

    # Left cheek: maker's mark and vents; right cheek: vents.
    engraved_text(image, (22, 30), "VANTARO", 15)
    engraved_line(d, (22, 52), (126, 52))
    vent_slots(d, 22, 120, 126, 8)
    vent_slots(d, int(keys_x1) + 10, 40, w - 10, 22)
    for (x, y) in [(10, 10), (10, h - 11), (w - 10, 10), (w - 10, h - 11), (140, 10), (140, h - 11)]:
        screw(image, x, y, 4.5, rng.uniform(0, math.pi))
    return image


def topbar():
    w, h = 1533, 90
    image = brushed_plate(w, h, 29, horizontal=True)
    bevel(image, 2)
    d = ImageDraw.Draw(image)
    rng = random.Random(29)
    # The lowest 19 px are the seam to the first panel row.
    seam = h - 19
    d.rectangle([0, seam, w - 1, h - 1], fill=mix(PLATE, (0, 0, 0), 0.35))
    engraved_line(d, (0, seam), (w - 1, seam))
    d.line([(0, h - 1), (w - 1, h - 1)], fill=(0x10, 0x11, 0x0B))
    for x in (12, w - 13):
        screw(image, x, seam / 2, 5, rng.uniform(0, math.pi))
    return image


# ---------------------------------------------------------------------------------------------
# Raster: a scope screen with a slowly turning trace; the video loops seamlessly.

RASTER_W, RASTER_H = 192, 182
RASTER_FRAMES = 240  # 8.008 s at 29.97 frames/s
RASTER_RATE = "30000/1001"


def raster_frame(k, height):
    S = 2
    w, h = RASTER_W * S, height * S
    img = Image.new("RGB", (w, h), SCOPE_BG)
    d = ImageDraw.Draw(img)
    for gx in range(0, w, 24 * S):
        d.line([(gx, 0), (gx, h)], fill=SCOPE_GRID, width=S)
    for gy in range(h // 2 % (24 * S), h, 24 * S):
        d.line([(0, gy), (w, gy)], fill=SCOPE_GRID, width=S)
    phase = 2 * math.pi * k / RASTER_FRAMES
    pts = []
    for i in range(0, w + 1, 2):
        x = i / w
        y = (math.sin(2 * math.pi * 2 * x + phase * 2) * 0.55
             + math.sin(2 * math.pi * 5 * x - phase * 3) * 0.25 * math.sin(phase)
             + math.sin(2 * math.pi * 1 * x + phase) * 0.12)
        pts.append((i, h / 2 - y * h * 0.32))
    glow = Image.new("RGB", (w, h), (0, 0, 0))
    ImageDraw.Draw(glow).line(pts, fill=ACCENT_DEEP, width=7 * S, joint="curve")
    glow = glow.filter(ImageFilter.GaussianBlur(4 * S))
    img = Image.composite(glow, img, glow.convert("L").point(lambda v: min(255, v * 2)))
    ImageDraw.Draw(img).line(pts, fill=ACCENT, width=2 * S, joint="curve")
    img = img.resize((RASTER_W, height), Image.LANCZOS)
    # Scan lines.
    d = ImageDraw.Draw(img, "RGBA")
    for y in range(0, height, 2):
        d.line([(0, y), (RASTER_W, y)], fill=(0, 0, 0, 70))
    return img


def raster_video(path):
    cmd = ["ffmpeg", "-y", "-loglevel", "error",
           "-f", "rawvideo", "-pix_fmt", "rgb24", "-s", f"{RASTER_W}x{RASTER_H}", "-r", RASTER_RATE, "-i", "-",
           "-f", "lavfi", "-i", "anullsrc=r=48000:cl=stereo",
           "-map", "0:v", "-map", "1:a", "-shortest",
           "-c:v", "libx264", "-preset", "veryslow", "-crf", "26", "-pix_fmt", "yuv420p", "-g", str(RASTER_FRAMES),
           "-threads", "1", "-x264-params", "threads=1",
           "-c:a", "aac", "-b:a", "24k", "-ar", "48000",
           "-map_metadata", "-1", "-fflags", "+bitexact", "-flags:v", "+bitexact", "-flags:a", "+bitexact",
           "-movflags", "+faststart", "-brand", "mp42", str(path)]
    proc = subprocess.Popen(cmd, stdin=subprocess.PIPE)
    for k in range(RASTER_FRAMES):
        proc.stdin.write(raster_frame(k, RASTER_H).tobytes())
    proc.stdin.close()
    if proc.wait() != 0:
        sys.exit("ffmpeg failed")


# ---------------------------------------------------------------------------------------------


def main():
    IMG.mkdir(parents=True, exist_ok=True)
    FONTS.mkdir(parents=True, exist_ok=True)

    # Seven-segment face, shipped unmodified under the page's file name (SIL OFL 1.1, see FONT-LICENSE.txt).
    shutil.copyfile(SEGMENT_FONT, FONTS / "digital-7.ttf")

    save_png(knob_face(), "knob.png", "RGBA")
    save_png(jack_socket(), "jack.png", "RGBA")
    save_png(logo(), "logo.png", "RGBA")
    save_png(topbar(), "panel-topbar.png", "RGB")
    save_png(keyboard_frame(), "panel-keyboardframe.png", "RGB")

    def graph_window(box):
        return lambda image, d, rng: inset_window(d, box)

    def patch_rows(image, d, rng):
        # Engraved rails between the five jack rows (rows spread evenly below the heading).
        top, bottom = 44, 428 - 40
        for i in range(1, 5):
            y = int(top + (bottom - top) * i / 5)
            engraved_line(d, (14, y), (284 - 15, y))

    def fx_plate(image, d, rng):
        engraved_rect(d, (8, 44, image.width - 9, image.height - 18))

    # Effect panels share one picture: ARP, CHORUS, DISTORTION and FLANGER.
    shared_fx = panel("fx", 245, 228, 5, extras=fx_plate)
    for name in ("panel-arp.png", "panel-chorus.png", "panel-distortion.png", "panel-flanger.png"):
        save_png(shared_fx, name, "RGB")

    plates = [
        ("panel-amplifier.png", 133, 428, 4, {}),
        ("panel-clock.png", 163, 186, 7, {"rail": True}),
        ("panel-delay.png", 254, 228, 8, {}),
        ("panel-envelope.png", 170, 428, 10, {}),
        ("panel-filter.png", 136, 428, 11, {}),
        ("panel-master.png", 163, 305, 14, {"rail": True}),
        ("panel-mixer.png", 190, 428, 15, {}),
        ("panel-modulation.png", 257, 228, 16, {}),
        ("panel-osc1.png", 171, 428, 17, {}),
        ("panel-osc2.png", 163, 428, 18, {}),
        ("panel-patchbay.png", 284, 428, 19, {"extras": patch_rows}),
        ("panel-reverb.png", 202, 228, 20, {}),
        ("panel-sh.png", 202, 228, 21, {"extras": graph_window((14, 42, 188, 150))}),
        ("panel-subnoise.png", 126, 428, 22, {}),
        ("panel-utility.png", 415, 228, 24, {"mode": "RGBA", "extras": graph_window((12, 42, 403, 158))}),
        ("panel-voice.png", 163, 186, 25, {"rail": True}),
        ("panel-wheel.png", 163, 228, 26, {"rail": True}),
    ]
    for name, w, h, seed, opts in plates:
        mode = opts.get("mode", "RGB")
        save_png(panel(name, w, h, seed, **opts), name, mode)

    still = raster_frame(0, 183).convert("RGBA")
    save_png(still, "raster.png", "RGBA")
    raster_video(IMG / "raster.mp4")


if __name__ == "__main__":
    main()
