#!/usr/bin/python3
"""Makes the show's picture: the owl's face between the two lettering panels.

Writes assets/picture.raw (52,417 colour indices, byte i-1 of the file being the pixel at
frame-buffer offset i) and assets/picture-preview.png (the picture under a grey ramp for the
face and the green lettering ramp, scaled three times).

Needs Debian's python3-pil (whose text rendering is FreeType) and python3-numpy; reads the
photograph and the two lettering fonts from assets/source/.
Run from anywhere: /usr/bin/python3 tools/make_picture.py
"""

import argparse
from pathlib import Path

import numpy as np
from PIL import Image, ImageDraw, ImageFilter, ImageFont

ROOT = Path(__file__).resolve().parents[1]
SOURCE = ROOT / "assets" / "source"
PHOTO = SOURCE / "tawny-owl.png"
LETTER_FONT = str(SOURCE / "LinLibertine_I.otf")
APOSTROPHE_FONT = str(SOURCE / "LinLibertine_RB.otf")

WIDTH, ROWS = 320, 164
PICTURE_BYTES = 52417

# The face panel and the photograph's crop that fills it: the owl's head. A VGA monitor shows
# 320x200 at 4:3, so each pixel is 1.2 times as tall as it is wide; the crop is 192 wide to
# 164 x 1.2 tall so that the face keeps its shape on screen.
FACE_X0, FACE_X1 = 66, 257
FACE_W, FACE_H = FACE_X1 - FACE_X0 + 1, ROWS
CROP = (532, 128, 532 + 236, 128 + 242)
DARKEST, BRIGHTEST = 97, 254
LEVELS = BRIGHTEST - DARKEST + 1

# Where each word's letters go: (character, top row, bottom row); every letter spans its
# panel's columns, the apostrophe only part of them.
LEFT_COLUMNS = (4, 65)
RIGHT_COLUMNS = (258, 319)
LEFT_WORD = [("O", 2, 25), ("W", 29, 53), ("L", 57, 80), ("'", 83, 94), ("S", 98, 121)]
RIGHT_WORD = [("H", 1, 24), ("O", 26, 49), ("L", 52, 75), ("L", 78, 101), ("O", 104, 127), ("W", 128, 151)]
APOSTROPHE_WIDTH = 16

# Lettering may touch the face side of each panel's inner edge only at these pixels, which the
# closing scenes paint over before the panels slide apart.
INNER_EDGE_PIXELS = {(65, y) for y in range(54, 68)} | {(258, 42)} | {(258, y) for y in range(83, 87)}

# The face's edge pixels that the closing scenes paint with face levels before the panels
# slide apart, with those levels. The picture gives them the same levels, so that the patches
# change nothing on the screen and leave no dark mark on the face.
FACE_EDGE_PATCHES = {(66, y): 120 for y in range(55, 62)} | {
    (256, 82): 127, (257, 82): 130,
    (254, 83): 140, (255, 83): 140, (256, 83): 140, (257, 83): 140,
    (253, 84): 145, (255, 84): 145,
    (254, 84): 150, (256, 84): 150, (257, 84): 150, (257, 86): 150,
    (255, 85): 160, (256, 85): 160, (257, 85): 160,
}

# Lettering ramp of the glow table, entries 2..9, for the preview.
GREENS = [(4, 15, 4), (6, 21, 6), (8, 28, 8), (11, 35, 11), (13, 42, 13), (16, 49, 16), (18, 56, 18), (21, 63, 21)]

# The letters are shaded at eight times the picture's resolution and then averaged down.
SUPERSAMPLE = 8
BEVEL = 2.6  # width of the bevel, in picture pixels
SLOPE = 1.8  # steepness of the bevel: the higher, the stronger its light and shadow
THICKEN = 5  # subpixels
OUTLINE_GAP = 21  # subpixels; wide enough to close the gap between a letter and its outline


def face_panel(photo_path):
    """The head, grey, sharpened and spread over all levels 97..254, brightest highest."""
    photo = Image.open(photo_path).convert("RGB").crop(CROP)
    rgb = np.asarray(photo, dtype=np.float64) / 255.0
    # The owl is tawny against a blue-grey mist; leaning on red keeps its plumage apart from
    # the background where plain luminance would make both the same grey.
    grey = 0.6 * rgb[..., 0] + 0.35 * rgb[..., 1] + 0.05 * rgb[..., 2]
    small = Image.fromarray(grey.astype(np.float32), "F").resize((FACE_W, FACE_H), Image.LANCZOS)
    small = np.asarray(small, dtype=np.float64)
    # An unsharp mask brings the feathers back after the reduction.
    sharp = small + 0.5 * (small - gaussian(small, 1.5))
    return tone_map(sharp)


def gaussian(a, sigma):
    """a blurred with a Gaussian of sigma pixels, the edges repeated outwards."""
    radius = int(3 * sigma + 0.5)
    x = np.arange(-radius, radius + 1)
    k = np.exp(-(x * x) / (2 * sigma * sigma))
    k /= k.sum()
    p = np.pad(a, radius, mode="edge")
    p = np.apply_along_axis(lambda r: np.convolve(r, k, mode="valid"), 1, p)
    return np.apply_along_axis(lambda c: np.convolve(c, k, mode="valid"), 0, p)


def tone_map(values):
    """Ranks the pixels and gives them levels by a histogram that is four fifths the photograph's
    own and one fifth flat: contrast is spread a little, and every one of the 158 levels occurs."""
    flat = values.ravel()
    order = np.argsort(flat, kind="stable")
    n = flat.size
    lo, hi = np.percentile(flat, 0.5), np.percentile(flat, 99.5)
    natural = np.clip((np.sort(flat) - lo) / (hi - lo), 0.0, 1.0)
    uniform = (np.arange(n) + 0.5) / n
    target = 0.8 * natural + 0.2 * uniform
    levels = np.minimum((target * LEVELS).astype(int), LEVELS - 1)
    out = np.empty(n, dtype=np.uint8)
    out[order] = DARKEST + levels
    assert len(np.unique(out)) == LEVELS, "some grey level is missing from the face"
    return out.reshape(values.shape)


def glyph_mask(font_path, char, width, height):
    """The character's ink, stretched to width x height pixels, at SUPERSAMPLE times that size."""
    font = ImageFont.truetype(font_path, 600)
    canvas = Image.new("L", (1400, 1400), 0)
    ImageDraw.Draw(canvas).text((300, 300), char, font=font, fill=255)
    ink = canvas.crop(canvas.getbbox())
    ink = ink.resize((width * SUPERSAMPLE, height * SUPERSAMPLE), Image.LANCZOS)
    # Squeezed to about a third of their height, the hairlines would vanish: thicken every stroke.
    ink = ink.filter(ImageFilter.MaxFilter(THICKEN))
    # The initials are drawn with a thin outline around each letter, too fine for the picture;
    # closing the gap makes letter and outline one solid shape.
    ink = ink.filter(ImageFilter.MaxFilter(OUTLINE_GAP)).filter(ImageFilter.MinFilter(OUTLINE_GAP))
    return np.asarray(ink) >= 128


def inside_distance(mask, limit):
    """How many erosions each ink subpixel survives, up to limit: its distance from the edge."""
    d = np.zeros(mask.shape)
    cur = mask.copy()
    for step in range(limit):
        d += cur
        p = np.pad(cur, 1)
        nxt = cur & p[:-2, 1:-1] & p[2:, 1:-1] & p[1:-1, :-2] & p[1:-1, 2:]
        if step % 2:
            nxt &= p[:-2, :-2] & p[:-2, 2:] & p[2:, :-2] & p[2:, 2:]
        cur = nxt
        if not cur.any():
            break
    return d


def embossed_letter(font_path, char, width, height):
    """Shades of one letter, 1..8, with 0 off the ink: a chiselled bevel lit from the top left."""
    mask = glyph_mask(font_path, char, width, height)
    limit = int(BEVEL * SUPERSAMPLE)
    height_field = np.minimum(inside_distance(mask, limit), limit) / limit
    height_field = gaussian(height_field, SUPERSAMPLE * 0.35)
    gy, gx = np.gradient(height_field * BEVEL * SUPERSAMPLE * SLOPE)
    # Towards the light: up and to the left, and out of the screen.
    light = np.array([-1.0, -1.0, 1.1])
    light /= np.linalg.norm(light)
    normal_z = 1.0 / np.sqrt(gx * gx + gy * gy + 1.0)
    lit = (-gx * light[0] - gy * light[1] + light[2]) * normal_z
    # The body brightens a little towards the top, like polished metal.
    rows = np.linspace(0.08, -0.08, mask.shape[0])[:, None]
    lit = lit + rows * (height_field > 0.99)
    s = SUPERSAMPLE
    coverage = mask.reshape(height, s, width, s).mean(axis=(1, 3))
    summed = (lit * mask).reshape(height, s, width, s).sum(axis=(1, 3))
    shade = summed / np.maximum(mask.reshape(height, s, width, s).sum(axis=(1, 3)), 1)
    flat = light[2]
    # Flat body at index 5; full light at 8, full shadow at 1.
    index = np.where(shade >= flat, 5 + (shade - flat) / (1.0 - flat) * 3.6, 5 - (flat - shade) / (flat + 0.2) * 4.6)
    index = np.clip(np.rint(index), 1, 8).astype(np.uint8)
    return np.where(coverage >= 0.5, index, 0)


def letter_panel(picture, word, columns, allowed):
    """Sets the word's letters into the picture, wherever allowed(x, y) lets lettering lie."""
    x0, x1 = columns
    for char, top, bottom in word:
        if char == "'":
            width = APOSTROPHE_WIDTH
            left = (x0 + x1 + 1 - width) // 2
            letter = embossed_letter(APOSTROPHE_FONT, "\u2019", width, bottom - top + 1)
        else:
            width, left = x1 - x0 + 1, x0
            letter = embossed_letter(LETTER_FONT, char, width, bottom - top + 1)
        for y in range(letter.shape[0]):
            for x in range(letter.shape[1]):
                px, py = left + x, top + y
                if letter[y, x] and allowed(px, py):
                    picture[py, px] = letter[y, x]


def make_picture(photo_path):
    picture = np.zeros((ROWS, WIDTH), dtype=np.uint8)
    picture[:, FACE_X0:FACE_X1 + 1] = face_panel(photo_path)
    letter_panel(picture, LEFT_WORD, LEFT_COLUMNS, lambda x, y: 1 <= y and (x <= 64 or (x, y) in INNER_EDGE_PIXELS))
    letter_panel(picture, RIGHT_WORD, RIGHT_COLUMNS,
                 lambda x, y: 1 <= y <= 162 and (x >= 259 or (x, y) in INNER_EDGE_PIXELS))
    for (x, y), level in FACE_EDGE_PATCHES.items():
        picture[y, x] = level
    face = picture[:, FACE_X0:FACE_X1 + 1]
    assert len(np.unique(face)) == LEVELS, "some grey level is missing from the face"
    return picture


def preview(picture):
    colours = np.zeros((256, 3), dtype=np.uint8)
    for k, (r, g, b) in enumerate(GREENS, start=1):
        colours[k] = [(v << 2) | (v >> 4) for v in (r, g, b)]
    for level in range(DARKEST, BRIGHTEST + 1):
        colours[level] = round((level - DARKEST) * 255 / (LEVELS - 1))
    screen = np.zeros((200, WIDTH), dtype=np.uint8)
    screen.ravel()[1:PICTURE_BYTES + 1] = picture.ravel()[1:PICTURE_BYTES + 1]
    image = Image.fromarray(colours[screen], "RGB")
    # Shown at 4:3, as on a VGA monitor.
    return image.resize((960, 720), Image.NEAREST)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--photo", default=str(PHOTO))
    parser.add_argument("--out", default=str(ROOT / "assets"))
    args = parser.parse_args()
    picture = make_picture(args.photo)
    out = Path(args.out)
    out.mkdir(parents=True, exist_ok=True)
    (out / "picture.raw").write_bytes(picture.ravel()[1:PICTURE_BYTES + 1].tobytes())
    preview(picture).save(out / "picture-preview.png", optimize=True)


if __name__ == "__main__":
    main()
