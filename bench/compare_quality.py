#!/usr/bin/python3
"""Round-trip quality of zem_rot's filters beside the other tools.

Each photo (scikit-image's astronaut, coffee, chelsea and camera, from
Debian's python3-skimage) is turned by +A and back by -A degrees, for A = 30
and 7, by every tool; the score is the PSNR of the round trip over the
central half of the photo, at the best whole-pixel shift within 3 pixels
(tools differ in where they put the turned picture on its canvas).

usage: bench/compare_quality.py [path/to/zem_rot]
"""
import os
import shutil
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image
import skimage.data

PHOTOS = ["astronaut", "coffee", "chelsea", "camera"]
ANGLES = [30, 7]
ZEM_FILTERS = ["classic", "cubic", "lanczos3", "best"]


def run(command):
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def zem(program, name):
    def turn(source, target, angle):
        run([program, "--filter=" + name, "-o", target, source, str(angle)])
    return turn


def magick_distort(source, target, angle):
    run(["convert", source, "-filter", "Lanczos", "+distort", "SRT", str(angle), target])


def magick_rotate(source, target, angle):
    run(["convert", source, "-rotate", str(angle), target])


def pillow_bicubic(source, target, angle):
    Image.open(source).rotate(angle, Image.BICUBIC, expand=True).save(target)


def vips(interpolator):
    def turn(source, target, angle):
        run(["vips", "similarity", source, target, "--angle", str(angle), "--interpolate", interpolator])
    return turn


def load(path):
    return np.asarray(Image.open(path)).astype(np.float64)


def psnr(original, back):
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


def main():
    program = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/cli/zem_rot")
    tools = [("zem_rot --filter=" + name, zem(program, name)) for name in ZEM_FILTERS]
    tools += [("ImageMagick -filter Lanczos +distort SRT", magick_distort), ("ImageMagick -rotate", magick_rotate),
              ("Pillow rotate BICUBIC", pillow_bicubic), ("libvips similarity bicubic", vips("bicubic")),
              ("libvips similarity nohalo", vips("nohalo"))]
    work = tempfile.mkdtemp()
    try:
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
                    scores[name].append(psnr(original, load(back)))
        header = "| tool | " + " | ".join(f"{p} {a}" for p, a in columns) + " | mean 30 | mean 7 |"
        print(header)
        print("|" + "---|" * (len(columns) + 3))
        for name, _ in tools:
            values = scores[name]
            mean30 = np.mean([v for (p, a), v in zip(columns, values) if a == 30])
            mean7 = np.mean([v for (p, a), v in zip(columns, values) if a == 7])
            print(f"| {name} | " + " | ".join(f"{v:.1f}" for v in values) + f" | {mean30:.1f} | {mean7:.1f} |")
        peers = [name for name, _ in tools if not name.startswith("zem_rot") and name != "ImageMagick -rotate"]
        for angle in ANGLES:
            def mean(name):
                return np.mean([v for (p, a), v in zip(columns, scores[name]) if a == angle])
            best_peer = max(peers, key=mean)
            print(f"{angle} degrees: best --filter=best {mean('zem_rot --filter=best'):.1f} dB, "
                  f"lanczos3 {mean('zem_rot --filter=lanczos3'):.1f} dB; best peer {best_peer} {mean(best_peer):.1f} dB")
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
