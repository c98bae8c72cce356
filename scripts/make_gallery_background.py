#!/usr/bin/env python3
"""Draws the start screen's background picture (resources/images/gallery_bg.jpg).

A dim studio wall: a slate gradient lit from the upper left, broad soft washes of warm and cool
colour as if from paint-stained light, and a faint canvas weave, all procedural. The start
screen darkens it further with a veil, so it stays quiet behind the gallery. Run once from the
repository root; it needs ImageMagick's `convert` for the JPEG step. The same seed gives the
same picture.
"""
import math
import random
import subprocess
import sys
import tempfile
from pathlib import Path

WIDTH, HEIGHT = 1280, 720


def washes(rng, count):
    """Soft round washes: centre, radius, colour and strength."""
    palette = [(178, 112, 64), (70, 108, 150), (120, 86, 140), (84, 128, 104), (160, 140, 96)]
    out = []
    for _ in range(count):
        out.append((rng.uniform(0, WIDTH), rng.uniform(0, HEIGHT), rng.uniform(140, 420),
                    rng.choice(palette), rng.uniform(0.18, 0.42)))
    return out


def picture(seed):
    rng = random.Random(seed)
    spots = washes(rng, 14)
    pixels = bytearray()
    for y in range(HEIGHT):
        for x in range(WIDTH):
            # The wall: lighter towards the upper left.
            light = 1.0 - 0.55 * math.hypot(x / WIDTH, y / HEIGHT) / math.sqrt(2)
            r, g, b = 38 * light + 14, 40 * light + 14, 46 * light + 16
            for cx, cy, radius, colour, strength in spots:
                d = ((x - cx) ** 2 + (y - cy) ** 2) / (radius * radius)
                if d < 4.0:
                    w = strength * math.exp(-d * 1.6)
                    r += (colour[0] - r) * w
                    g += (colour[1] - g) * w
                    b += (colour[2] - b) * w
            # The weave of the canvas the wall is covered with.
            weave = 3.0 * math.sin(x * 1.9) * math.sin(y * 1.9) + 2.0 * math.sin((x + y) * 0.37)
            for v in (r + weave, g + weave, b + weave):
                pixels.append(max(0, min(255, int(round(v)))))
    return pixels


def write_jpeg(pixels, target):
    with tempfile.TemporaryDirectory() as tmp:
        ppm = Path(tmp) / "gallery_bg.ppm"
        ppm.write_bytes(b"P6 %d %d 255\n" % (WIDTH, HEIGHT) + bytes(pixels))
        subprocess.run(["convert", str(ppm), "-quality", "85", str(target)], check=True)


def main():
    out = Path(sys.argv[1] if len(sys.argv) > 1 else "resources/images")
    out.mkdir(parents=True, exist_ok=True)
    write_jpeg(picture(4127), out / "gallery_bg.jpg")


if __name__ == "__main__":
    main()
