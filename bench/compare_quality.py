#!/usr/bin/python3
"""Quality of zem_rot's filters beside the other tools, two ways.

Round trips: each photo (scikit-image's astronaut, coffee, chelsea and
camera, from Debian's python3-skimage) is turned by +A and back by -A
degrees, for A = 30 and 7, by every tool; the score is the PSNR of the round
trip over the central half of the photo, at the best whole-pixel shift
within 3 pixels (tools differ in where they put the turned picture on its
canvas).

Against the truth: a 512 x 512 grey picture of 40 sinusoids of random
directions, phases and amplitudes (the sum of the amplitudes 0.45 of the
range about the middle grey, so nothing clips), of frequencies up to 0.25
or 0.40 cycles a pixel, stored rounded to 8 or 16 bits, is turned once by
17.3 degrees; the score is the PSNR of the central 256 x 256 square of the
result against the sinusoids turned analytically, at the best of the nine
half-pixel placements of the canvas's centre and of both senses of the turn
(tools differ there too). The source's own rounding stays in every tool's
result: rounding twice, the source and the result, lets an exact turn reach
about 55.9 dB at 8 bits and 104 at 16, against 58.9 and 107.2 for one
rounding.

usage: bench/compare_quality.py [path/to/zem_rot] [--truth-only | --round-trips-only]
Peers used when installed: OpenCV (python3-opencv), scipy (python3-scipy),
Pillow, ImageMagick (convert), libvips (vips).
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image

PHOTOS = ["astronaut", "coffee", "chelsea", "camera"]
ANGLES = [30, 7]
TRUTH_ANGLE = 17.3
TRUTH_SIZE = 512
BANDS = [0.25, 0.40]
DEPTHS = [8, 16]


def run(command):
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def zem_filters(program):
    """The filters the program names when given one it does not know."""
    answer = subprocess.run([program, "--filter=?", "x", "1"], capture_output=True, text=True).stderr
    listed = re.search(r"give (.*)$", answer, re.M).group(1)
    return [name.strip() for name in re.split(r",| or ", listed) if name.strip()]


# Each tool turns a picture file into another, positive angles
# counter-clockwise as displayed; the truth test finds the sense anyway.
def zem(program, name):
    def turn(source, target, angle):
        run([program, "--filter=" + name, "-o", target, source, str(angle)])
    return turn


def magick_distort(source, target, angle):
    run(["convert", source, "-filter", "Lanczos", "+distort", "SRT", str(-angle), target])


def magick_rotate(source, target, angle):
    run(["convert", source, "-rotate", str(-angle), target])


def pillow_bicubic(source, target, angle):
    picture = Image.open(source)
    if picture.mode not in ("L", "RGB", "RGBA"):
        raise ValueError("Pillow turns 8-bit pictures alone with bicubic")
    picture.rotate(angle, Image.BICUBIC, expand=True).save(target)


def vips(interpolator):
    def turn(source, target, angle):
        run(["vips", "similarity", source, target, "--angle", str(-angle), "--interpolate", interpolator])
    return turn


def canvas_of(height, width, angle):
    """The turned picture's bounding box, grown by a pixel where that keeps
    the parity of each side, so that the centres fall on the same grid and
    a round trip lands on whole pixels (as zem_rot's filters do)."""
    radians = np.radians(angle)
    c, s = abs(np.cos(radians)), abs(np.sin(radians))
    out_height = int(np.ceil(height * c + width * s - 1e-9))
    out_width = int(np.ceil(width * c + height * s - 1e-9))
    return out_height + (out_height - height) % 2, out_width + (out_width - width) % 2


def array_tool(function):
    """A tool working on arrays, as a tool on files: 8 and 16-bit pictures
    kept in their type, rounded and clamped."""
    def turn(source, target, angle):
        picture = load(source)
        dtype = np.uint16 if picture.max() > 255 or Image.open(source).mode.startswith("I") else np.uint8
        top = np.iinfo(dtype).max
        planes = [picture] if picture.ndim == 2 else [picture[:, :, c] for c in range(picture.shape[2])]
        turned = [np.clip(np.round(function(plane, angle)), 0, top).astype(dtype) for plane in planes]
        result = turned[0] if len(turned) == 1 else np.stack(turned, axis=2)
        save(result, target)
    return turn


def opencv(flag):
    import cv2

    def turn(plane, angle):
        height, width = plane.shape
        out_height, out_width = canvas_of(height, width, angle)
        matrix = cv2.getRotationMatrix2D(((width - 1) / 2, (height - 1) / 2), angle, 1.0)
        matrix[0, 2] += (out_width - 1) / 2 - (width - 1) / 2
        matrix[1, 2] += (out_height - 1) / 2 - (height - 1) / 2
        return cv2.warpAffine(plane.astype(np.float32), matrix, (out_width, out_height), flags=flag,
                              borderMode=cv2.BORDER_CONSTANT, borderValue=0)
    return turn


def scipy_rotate(order):
    """scipy.ndimage's spline interpolation (what ndimage.rotate does) on the
    canvas above, about the exact centres."""
    from scipy import ndimage

    def turn(plane, angle):
        height, width = plane.shape
        out_height, out_width = canvas_of(height, width, angle)
        radians = np.radians(angle)
        c, s = np.cos(radians), np.sin(radians)
        # Output (row, column) to input, a turn counter-clockwise as displayed.
        matrix = np.array([[c, -s], [s, c]])
        out_centre = np.array([(out_height - 1) / 2, (out_width - 1) / 2])
        in_centre = np.array([(height - 1) / 2, (width - 1) / 2])
        offset = in_centre - matrix @ out_centre
        return ndimage.affine_transform(plane.astype(np.float64), matrix, offset=offset,
                                        output_shape=(out_height, out_width), order=order, mode="constant", cval=0.0)
    return turn


def load(path):
    return np.asarray(Image.open(path)).astype(np.float64)


def save(array, path):
    if array.dtype == np.uint16:
        Image.fromarray(array, "I;16").save(path)
    else:
        Image.fromarray(array).save(path)


def peers():
    """The other tools that are installed, by name."""
    found = []
    try:
        import cv2
        found += [("OpenCV warpAffine LANCZOS4", array_tool(opencv(cv2.INTER_LANCZOS4))),
                  ("OpenCV warpAffine CUBIC", array_tool(opencv(cv2.INTER_CUBIC)))]
    except ImportError:
        pass
    try:
        import scipy.ndimage  # noqa: F401
        found += [("scipy.ndimage order 5", array_tool(scipy_rotate(5))),
                  ("scipy.ndimage order 3", array_tool(scipy_rotate(3)))]
    except ImportError:
        pass
    if shutil.which("convert"):
        found += [("ImageMagick -filter Lanczos +distort SRT", magick_distort)]
    found += [("Pillow rotate BICUBIC", pillow_bicubic)]
    if shutil.which("vips"):
        found += [("libvips similarity bicubic", vips("bicubic")), ("libvips similarity nohalo", vips("nohalo"))]
    return found


def round_trip_psnr(original, back):
    """PSNR over the central half of `original`, `back` centred on it, at the
    best whole-pixel shift within 3 pixels."""
    height, width = original.shape[:2]
    channels = original.shape[2] if original.ndim == 3 else 1
    back = back.reshape(back.shape[0], back.shape[1], -1)[:, :, :channels]
    original = original.reshape(height, width, channels)
    top, left = (back.shape[0] - height) // 2, (back.shape[1] - width) // 2
    core = original[height // 4: 3 * height // 4, width // 4: 3 * width // 4]
    best = -1.0
    for dy in range(-3, 4):
        for dx in range(-3, 4):
            y, x = top + height // 4 + dy, left + width // 4 + dx
            if y < 0 or x < 0 or y + core.shape[0] > back.shape[0] or x + core.shape[1] > back.shape[1]:
                continue
            error = np.mean((core - back[y: y + core.shape[0], x: x + core.shape[1]]) ** 2)
            best = max(best, 10 * np.log10(255.0 ** 2 / max(error, 1e-12)))
    return best


def round_trips(tools, work):
    import skimage.data
    columns = [(photo, angle) for photo in PHOTOS for angle in ANGLES]
    scores = {name: [] for name, _ in tools}
    for photo in PHOTOS:
        source = os.path.join(work, photo + ".png")
        Image.fromarray(getattr(skimage.data, photo)()).save(source)
        original = load(source)
        for angle in ANGLES:
            for name, turn in tools:
                there, back = os.path.join(work, "there.tif"), os.path.join(work, "back.tif")
                turn(source, there, angle)
                turn(there, back, -angle)
                scores[name].append(round_trip_psnr(original, load(back)))
    print("Round trips, +A then -A, PSNR dB of the central half:")
    print("| tool | " + " | ".join(f"{p} {a}" for p, a in columns) + " | mean 30 | mean 7 |")
    print("|" + "---|" * (len(columns) + 3))
    for name, _ in tools:
        values = scores[name]
        means = [np.mean([v for (p, a), v in zip(columns, values) if a == angle]) for angle in ANGLES]
        print(f"| {name} | " + " | ".join(f"{v:.2f}" for v in values) + "".join(f" | {m:.2f}" for m in means) + " |")
    print()


class Sinusoids:
    """40 sinusoids about middle grey, up to `band` cycles a pixel, from a
    fixed seed."""

    def __init__(self, band, seed=1995):
        rng = np.random.default_rng(seed)
        count = 40
        radius = band * np.sqrt(rng.uniform(0.0, 1.0, count))
        direction = rng.uniform(0.0, np.pi, count)
        self.u, self.v = radius * np.cos(direction), radius * np.sin(direction)
        self.phase = rng.uniform(0.0, 2 * np.pi, count)
        amplitude = rng.uniform(0.2, 1.0, count)
        self.amplitude = 0.45 * amplitude / amplitude.sum()

    def at(self, x, y):
        """The pattern (0 to 1) at x right and y down of the centre."""
        value = np.full(np.broadcast(x, y).shape, 0.5)
        for u, v, p, a in zip(self.u, self.v, self.phase, self.amplitude):
            value += a * np.cos(2 * np.pi * (u * x + v * y) + p)
        return value


def truth_psnr(pattern, result, angle, top):
    """PSNR of the central square of `result` against `pattern` turned by
    `angle` (either sense), its centre at the best half-pixel place."""
    height, width = result.shape[:2]
    if result.ndim == 3:
        result = result[:, :, 0]
    half = TRUTH_SIZE // 4
    rows, columns = np.mgrid[-half:half, -half:half].astype(np.float64)
    best = -1.0
    for sense in (1, -1):
        radians = sense * np.radians(angle)
        c, s = np.cos(radians), np.sin(radians)
        for dy in (-0.5, 0.0, 0.5):
            for dx in (-0.5, 0.0, 0.5):
                cy, cx = (height - 1) / 2 + dy, (width - 1) / 2 + dx
                y0, x0 = int(round(cy)), int(round(cx))
                ys, xs = rows + y0, columns + x0
                if ys.min() < 0 or xs.min() < 0 or ys.max() >= height or xs.max() >= width:
                    continue
                X, Y = xs - cx, ys - cy
                # Where the pixel was before a turn counter-clockwise as
                # displayed (y down).
                x, y = c * X - s * Y, s * X + c * Y
                expected = top * pattern.at(x, y)
                got = result[ys.astype(int), xs.astype(int)]
                error = np.mean((got - expected) ** 2)
                best = max(best, 10 * np.log10(top ** 2 / max(error, 1e-30)))
    return best


def against_truth(tools, work):
    print(f"One turn by {TRUTH_ANGLE} degrees against the analytic truth, PSNR dB of the central square:")
    header = [f"{depth}-bit, up to {band:.2f}" for depth in DEPTHS for band in BANDS]
    print("| tool | " + " | ".join(header) + " |")
    print("|" + "---|" * (len(header) + 1))
    rows = {name: [] for name, _ in tools}
    floors = []
    for depth in DEPTHS:
        top = 255.0 if depth == 8 else 65535.0
        for band in BANDS:
            pattern = Sinusoids(band)
            centre = (TRUTH_SIZE - 1) / 2
            y, x = np.mgrid[0:TRUTH_SIZE, 0:TRUTH_SIZE].astype(np.float64)
            exact = top * pattern.at(x - centre, y - centre)
            stored = np.round(exact).astype(np.uint8 if depth == 8 else np.uint16)
            floors.append(10 * np.log10(top ** 2 / np.mean((stored - exact) ** 2)))
            source = os.path.join(work, f"truth{depth}.png")
            save(stored, source)
            for name, turn in tools:
                target = os.path.join(work, "turned.tif")
                try:
                    turn(source, target, TRUTH_ANGLE)
                    rows[name].append(truth_psnr(pattern, load(target), TRUTH_ANGLE, top))
                except Exception:  # a tool that does not take the depth
                    rows[name].append(None)
    for name, _ in tools:
        print(f"| {name} | " + " | ".join("-" if v is None else f"{v:.2f}" for v in rows[name]) + " |")
    print("| (the source's own rounding) | " + " | ".join(f"{v:.2f}" for v in floors) + " |")
    print()


def main():
    arguments = [a for a in sys.argv[1:] if not a.startswith("--")]
    program = os.path.abspath(arguments[0] if arguments else "build/cli/zem_rot")
    tools = [("zem_rot --filter=" + name, zem(program, name)) for name in zem_filters(program)]
    tools += peers()
    work = tempfile.mkdtemp()
    try:
        if "--round-trips-only" not in sys.argv:
            against_truth(tools, work)
        if "--truth-only" not in sys.argv:
            round_trips(tools, work)
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
