#!/usr/bin/env python3
"""Draws the shelf's two wood textures (resources/images/wood.jpg and wood_grey.jpg).

Procedural grain: rings bent by periodic value noise, fine fibres along the boards and a seam
between two boards, all periodic over the picture so that it tiles without a visible edge.
Run once from the repository root; it needs ImageMagick's `convert` for the JPEG step. The
same seed gives the same pictures.
"""
import math
import random
import subprocess
import sys
import tempfile
from pathlib import Path

SIZE = 256


def lattice(columns, rows, rng):
    return [[rng.random() for _ in range(columns)] for _ in range(rows)]


def smooth(t):
    return t * t * (3 - 2 * t)


def noise(grid, x, y):
    """Value noise over a lattice stretched over the whole picture, so it wraps at the edges."""
    rows, columns = len(grid), len(grid[0])
    fx = x * columns / SIZE
    fy = y * rows / SIZE
    x0, y0 = int(fx) % columns, int(fy) % rows
    x1, y1 = (x0 + 1) % columns, (y0 + 1) % rows
    tx, ty = smooth(fx - int(fx)), smooth(fy - int(fy))
    top = grid[y0][x0] + (grid[y0][x1] - grid[y0][x0]) * tx
    bottom = grid[y1][x0] + (grid[y1][x1] - grid[y1][x0]) * tx
    return top + (bottom - top) * ty


def wood(seed, dark, light):
    rng = random.Random(seed)
    octaves = [(lattice(p, p, rng), a) for p, a in ((4, 0.55), (8, 0.3), (16, 0.15))]
    # Fibres: fast across the boards, slow along them.
    fibres = lattice(8, 128, rng)
    pixels = bytearray()
    for y in range(SIZE):
        for x in range(SIZE):
            bend = sum(a * noise(g, x, y) for g, a in octaves)
            rings = 0.5 + 0.5 * math.sin(2 * math.pi * (y * 14 / SIZE + 1.7 * bend))
            rings = rings ** 1.8
            fibre = noise(fibres, x, y)
            t = 0.18 + 0.62 * rings + 0.2 * fibre
            if y % 128 in (0, 1):
                t *= 0.45
            for c in range(3):
                v = dark[c] + (light[c] - dark[c]) * t
                pixels.append(max(0, min(255, int(round(v)))))
    return pixels


def write_jpeg(pixels, target):
    with tempfile.TemporaryDirectory() as tmp:
        ppm = Path(tmp) / "wood.ppm"
        ppm.write_bytes(b"P6 %d %d 255\n" % (SIZE, SIZE) + bytes(pixels))
        subprocess.run(["convert", str(ppm), "-quality", "88", str(target)], check=True)


def main():
    out = Path(sys.argv[1] if len(sys.argv) > 1 else "resources/images")
    out.mkdir(parents=True, exist_ok=True)
    write_jpeg(wood(1701, (58, 36, 22), (126, 84, 52)), out / "wood.jpg")
    write_jpeg(wood(2903, (46, 44, 42), (104, 100, 95)), out / "wood_grey.jpg")


if __name__ == "__main__":
    main()
