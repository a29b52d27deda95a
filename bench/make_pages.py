#!/usr/bin/python3
"""Makes skewed document pages for measuring --find-skew.

  bench/make_pages.py OUT_DIR [--pages N] [--seed S]

Each page is drawn upright with Pillow in 8-bit grey: A4 at 200, 250 or
300 dpi (or landscape), words of made-up prose in DejaVu and Liberation
fonts, headings, ruled tables, photo blocks (smooth random fields), two
columns, sparse pages, and pages lying on a dark scanner bed. The upright
page is then turned by its skew with Pillow's bicubic rotation (not with
zem_rot, so that the pages owe nothing to the program measured); the bed
pages on a dark background, cut back to the upright page's size, so that
their dark wedges reach the picture's edges as a scanner's do. Each turned page is saved in three forms:
1-bit CCITT G4 TIFF (thresholded at half grey), grey PNG, and colour JPEG
(quality 85, the paper slightly tinted).

The skews: 0, +-0.1, +-0.3, +-30 and +-44 degrees, the rest uniform in
+-15. OUT_DIR/truth.tsv lists name, layout, dpi and the angle that
straightens each page (minus the skew it was turned by). Two pages with
no lines (a blank page and a photo filling the page) are listed with the
angle "none".

With --kinds the pages are instead the kinds that set does not make, each
on its own: ruled lines (8 pixels thick every 60 pixels, turned 0.82
degrees) on pages 2000, 4000, 6000 and 9000 pixels wide; a page-filling
photo with three lines of text under it; low contrast (text grey 180 on
paper 200); and pages turned past 45 degrees (straightened by +-45.1, 50,
60 and 89.5 degrees, whose answer is that angle less a quarter turn: the
listed truth is the answer, within +-45).

With --orientation the pages are prose, two columns and tables turned by
up to 5 degrees and then by a quarter turn (0, 90, 180 or 270 degrees
counter-clockwise, each page all four); OUT_DIR/truth.tsv then lists the
quarter turn that makes each page upright again.
"""
import argparse
import os
import random
import sys

import numpy as np
from PIL import Image, ImageDraw, ImageFont

FONT_DIRS = ["/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/truetype/liberation"]
REGULAR = ["DejaVuSerif.ttf", "DejaVuSans.ttf", "LiberationSerif-Regular.ttf", "LiberationSans-Regular.ttf",
           "LiberationMono-Regular.ttf", "DejaVuSansCondensed.ttf"]
BOLD = ["DejaVuSans-Bold.ttf", "DejaVuSerif-Bold.ttf", "LiberationSans-Bold.ttf", "LiberationSerif-Bold.ttf"]
LAYOUTS = ["prose", "headings", "table", "photo", "columns", "sparse", "landscape", "bed"]
FIXED_SKEWS = [0.0, 0.1, -0.1, 0.3, -0.3, 30.0, -30.0, 44.0, -44.0]


def font_path(name):
    for folder in FONT_DIRS:
        path = os.path.join(folder, name)
        if os.path.exists(path):
            return path
    sys.exit("make_pages: font %s not found; install fonts-dejavu-core and fonts-liberation" % name)


class Writer:
    """Draws made-up prose, headings, tables and photos on one page."""

    def __init__(self, rng, dpi, size):
        self.rng, self.dpi = rng, dpi
        self.page = Image.new("L", size, 255)
        self.draw = ImageDraw.Draw(self.page)
        self.syllables = ["an", "ber", "co", "dis", "el", "for", "gra", "hu", "in", "jo", "ka", "lu", "men", "no",
                          "or", "pre", "qua", "ri", "sto", "ta", "un", "ver", "wa", "xe", "yo", "zu", "the", "of"]

    def pt(self, points):
        return int(round(points * self.dpi / 72.0))

    def font(self, names, points):
        return ImageFont.truetype(font_path(self.rng.choice(names)), self.pt(points))

    def word(self):
        return "".join(self.rng.choice(self.syllables) for _ in range(self.rng.randint(1, 4)))

    def paragraph(self, left, right, top, bottom, font, leading, lines=None):
        """Fills lines of words from `top` down; returns where it stopped."""
        y = top
        count = 0
        line_height = int(font.size * leading)
        while y + line_height <= bottom and (lines is None or count < lines):
            x = left + (self.pt(18) if count == 0 else 0)
            last = lines is not None and count == lines - 1 or self.rng.random() < 0.08
            limit = right if not last else left + (right - left) * self.rng.uniform(0.2, 0.8)
            text = []
            while True:
                w = self.word()
                width = self.draw.textlength(" ".join(text + [w]), font=font)
                if x + width > limit:
                    break
                text.append(w)
            self.draw.text((x, y), " ".join(text), font=font, fill=self.rng.randint(0, 40))
            y += line_height
            count += 1
            if last and lines is None:
                y += line_height // 2
                count = 0
        return y

    def heading(self, left, top, points):
        font = self.font(BOLD, points)
        text = " ".join(self.word().capitalize() for _ in range(self.rng.randint(2, 5)))
        self.draw.text((left, top), text, font=font, fill=0)
        return top + int(font.size * 1.6)

    def table(self, left, right, top, rows, columns):
        font = self.font(REGULAR, 9)
        row_height = int(font.size * 1.8)
        widths = [self.rng.uniform(0.6, 1.4) for _ in range(columns)]
        edges = [left]
        for w in widths:
            edges.append(edges[-1] + (right - left) * w / sum(widths))
        rule = max(1, self.pt(0.6))
        for r in range(rows + 1):
            y = top + r * row_height
            self.draw.line([(left, y), (right, y)], fill=0, width=rule)
        for e in edges:
            self.draw.line([(e, top), (e, top + rows * row_height)], fill=0, width=rule)
        for r in range(rows):
            for c in range(columns):
                text = self.word() if self.rng.random() < 0.5 else "%d.%02d" % (self.rng.randint(0, 999), self.rng.randint(0, 99))
                self.draw.text((edges[c] + self.pt(3), top + r * row_height + self.pt(2)), text, font=font, fill=0)
        return top + rows * row_height + self.pt(14)

    def photo(self, left, top, width, height):
        coarse = np.array([[self.rng.uniform(0, 255) for _ in range(6)] for _ in range(5)], dtype=np.float32)
        field = Image.fromarray(coarse.astype(np.uint8), "L").resize((width, height), Image.BICUBIC)
        noise = np.random.default_rng(self.rng.randint(0, 1 << 30)).normal(0, 12, (height, width))
        pixels = np.clip(np.asarray(field, dtype=np.float32) + noise, 0, 255).astype(np.uint8)
        self.page.paste(Image.fromarray(pixels, "L"), (left, top))
        return top + height + self.pt(12)


def draw_page(rng, layout, dpi):
    a4 = (int(8.27 * dpi), int(11.69 * dpi))
    size = (a4[1], a4[0]) if layout == "landscape" else a4
    w = Writer(rng, dpi, size)
    margin = w.pt(rng.uniform(50, 80))
    left, right, top, bottom = margin, size[0] - margin, margin, size[1] - margin
    body = w.font(REGULAR, rng.choice([9, 10, 11, 12]))
    leading = rng.uniform(1.15, 1.5)
    if layout == "sparse":
        y = w.heading(left, top + w.pt(40), 16)
        y = w.paragraph(left, right, y + w.pt(20), bottom, body, leading, lines=rng.randint(2, 4))
        w.paragraph(left + (right - left) // 2, right, y + w.pt(120), bottom, body, leading, lines=2)
    elif layout == "columns":
        y = w.heading(left, top, 18)
        gap = w.pt(18)
        middle = (left + right) // 2
        w.paragraph(left, middle - gap // 2, y, bottom, body, leading)
        w.paragraph(middle + gap // 2, right, y + w.pt(rng.uniform(0, 6)), bottom, body, leading)
    else:
        y = top
        if layout in ("headings", "table", "photo", "landscape"):
            y = w.heading(left, y, rng.choice([14, 18, 22]))
        while y < bottom - w.pt(60):
            part = rng.random()
            if layout == "table" and part < 0.4:
                y = w.table(left, right, y, rng.randint(4, 10), rng.randint(3, 6))
            elif layout == "photo" and part < 0.35:
                height = min(bottom - y, w.pt(rng.uniform(120, 260)))
                width = int((right - left) * rng.uniform(0.4, 1.0))
                y = w.photo(left, y, width, height)
            elif layout == "headings" and part < 0.3:
                y = w.heading(left, y + w.pt(8), rng.choice([12, 14]))
            else:
                y = w.paragraph(left, right, y, min(bottom, y + w.pt(rng.uniform(80, 260))), body, leading)
                y += w.pt(8)
    return w.page


def turn(page, skew, background):
    """The page turned counter-clockwise by `skew` degrees, bicubic, on a
    canvas that holds it all: a scanner's view of a page lying askew."""
    if skew == 0:
        return page.copy()
    return page.rotate(skew, resample=Image.BICUBIC, expand=True, fillcolor=background)


def on_bed(turned, size, rng):
    """The turned page cut back to the upright page's size, a little off centre."""
    width, height = turned.size
    dx, dy = rng.randint(-40, 40), rng.randint(-40, 40)
    left, top = (width - size[0]) // 2 + dx, (height - size[1]) // 2 + dy
    bed = Image.new("L", size, 32)
    bed.paste(turned.crop((max(0, left), max(0, top), min(width, left + size[0]), min(height, top + size[1]))),
              (max(0, -left), max(0, -top)))
    return bed


def save_forms(grey, stem, rng, bilevel=True):
    if bilevel:
        grey.point(lambda v: 255 if v >= 128 else 0).convert("1").save(stem + ".tif", compression="group4",
                                                                        dpi=(300, 300))
    grey.save(stem + ".png")
    tint = (rng.randint(235, 255), rng.randint(230, 250), rng.randint(215, 240))
    colour = Image.merge("RGB", [grey.point(lambda v, t=t: v * t // 255) for t in tint])
    colour.save(stem + ".jpg", quality=85)


def ruled_page(width):
    """Lines 8 pixels thick every 60 pixels across a page `width` wide."""
    size = (width, width * 4 // 3)
    page = Image.new("L", size, 255)
    draw = ImageDraw.Draw(page)
    margin = width // 12
    for y in range(margin, size[1] - margin, 60):
        draw.rectangle([margin, y, size[0] - margin, y + 7], fill=0)
    return page


def photo_with_lines(rng, dpi):
    """A photo over most of the page, three lines of text under it."""
    size = (int(8.27 * dpi), int(11.69 * dpi))
    w = Writer(rng, dpi, size)
    margin = w.pt(50)
    height = int((size[1] - 2 * margin) * 0.78)
    w.photo(margin, margin, size[0] - 2 * margin, height)
    w.paragraph(margin, size[0] - margin, margin + height + w.pt(14), size[1] - margin, w.font(REGULAR, 10), 1.3,
                lines=3)
    return w.page


def low_contrast(rng, dpi):
    """A page of prose whose text is grey 180 on paper 200."""
    page = draw_page(rng, "prose", dpi)
    return page.point(lambda v: 180 + (v * 20) // 255)


def quarter_less(angle):
    """The answer for a page straightened by `angle`: within +-45 degrees."""
    return angle - 90 * round(angle / 90.0)


def make_kinds(out, rng):
    rows = []
    for width in (2000, 4000, 6000, 9000):
        rows.append(("ruled%d" % width, "ruled", ruled_page(width), 0.82, 255))
    for i in range(4):
        rows.append(("photolines%d" % i, "photolines", photo_with_lines(rng, 200), round(rng.uniform(-8, 8), 4), 255))
    for i in range(4):
        rows.append(("lowcontrast%d" % i, "lowcontrast", low_contrast(rng, 200), round(rng.uniform(-8, 8), 4), 200))
    for i, angle in enumerate((45.1, -45.1, 50.0, -50.0, 60.0, -60.0, 89.5, -89.5)):
        rows.append(("steep%d" % i, "steep", draw_page(rng, "prose", 200), -angle, 255))
    truth = []
    for name, layout, page, skew, background in rows:
        # Grey 180 on 200 thresholded at half grey is a blank page: no G4 form.
        save_forms(turn(page, skew, background), os.path.join(out, name), rng, bilevel=layout != "lowcontrast")
        truth.append((name, layout, 200, quarter_less(-skew)))
        print("%s %-11s skew %+.4f" % (name, layout, skew), flush=True)
    return truth


def make_turned(out, rng, pages):
    truth = []
    for i in range(pages):
        layout = ["prose", "columns", "table"][i % 3]
        dpi = rng.choice([200, 250, 300])
        skew = round(rng.uniform(-5, 5), 4)
        upright = turn(draw_page(rng, layout, dpi), skew, 255)
        for quarter, method in ((0, None), (90, Image.ROTATE_90), (180, Image.ROTATE_180), (270, Image.ROTATE_270)):
            name = "turned%02d_%d" % (i, quarter)
            save_forms(upright if method is None else upright.transpose(method), os.path.join(out, name), rng)
            truth.append((name, layout, dpi, (360 - quarter) % 360))
        print("turned%02d %-8s %d dpi skew %+.4f" % (i, layout, dpi, skew), flush=True)
    with open(os.path.join(out, "truth.tsv"), "w") as listing:
        for name, layout, dpi, answer in truth:
            listing.write("%s\t%s\t%d\t%d\n" % (name, layout, dpi, answer))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("out")
    parser.add_argument("--pages", type=int, default=60)
    parser.add_argument("--seed", type=int, default=25)
    parser.add_argument("--kinds", action="store_true")
    parser.add_argument("--orientation", action="store_true")
    args = parser.parse_args()
    rng = random.Random(args.seed)
    os.makedirs(args.out, exist_ok=True)
    if args.orientation:
        make_turned(args.out, rng, args.pages)
        return
    if args.kinds:
        write_truth(args.out, make_kinds(args.out, rng))
        return
    skews = FIXED_SKEWS + [round(rng.uniform(-15, 15), 4) for _ in range(max(0, args.pages - len(FIXED_SKEWS)))]
    skews = skews[:args.pages]
    rows = []
    for i, skew in enumerate(skews):
        layout = LAYOUTS[i % len(LAYOUTS)]
        dpi = rng.choice([200, 250, 300])
        name = "page%02d" % i
        page = draw_page(rng, layout, dpi)
        bed = layout == "bed"
        turned = turn(page, skew, 32 if bed else 255)
        if bed:
            turned = on_bed(turned, page.size, rng)
        save_forms(turned, os.path.join(args.out, name), rng)
        rows.append((name, layout, dpi, -skew))
        print("%s %-9s %d dpi skew %+.4f" % (name, layout, dpi, skew), flush=True)
    # Pages without lines: plain paper, and a photo filling the page.
    blank = Image.new("L", (1654, 2339), 250)
    save_forms(blank, os.path.join(args.out, "blank"), rng)
    w = Writer(rng, 200, (1654, 2339))
    w.photo(0, 0, 1654, 2339)
    save_forms(w.page, os.path.join(args.out, "photo"), rng)
    rows += [("blank", "blank", 200, None), ("photo", "photo", 200, None)]
    write_truth(args.out, rows)


def write_truth(out, rows):
    with open(os.path.join(out, "truth.tsv"), "w") as truth:
        for name, layout, dpi, angle in rows:
            truth.write("%s\t%s\t%d\t%s\n" % (name, layout, dpi, "none" if angle is None else "%.6f" % angle))


if __name__ == "__main__":
    main()
