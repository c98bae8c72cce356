"""Writes the merged image each 8-bit RGB PSD or PSB file keeps beside its layers, as the file
stores it, for the collection test.

Usage: psd_merged.py OUTDIR FILE... OUTDIR receives merged_N.png for the N-th file (RGBA, the
channels as stored; alpha 255 when the image has three channels) and merged.json, which maps
each file to its image and says whether the file stored an alpha channel. Files psd-tools cannot
decode are left out of the map.
"""
import json
import os
import sys
import warnings

warnings.filterwarnings("ignore")
import logging

logging.disable(logging.CRITICAL)

from PIL import Image
from psd_tools import PSDImage


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    result = {}
    for n, path in enumerate(sys.argv[2:]):
        try:
            psd = PSDImage.open(path)
            if psd.depth != 8 or int(psd.color_mode) != 3:
                continue
            planes = psd._record.image_data.get_data(psd._record.header)
            size = (psd.width, psd.height)
            if len(planes) < 3 or any(len(p) != psd.width * psd.height for p in planes[:4]):
                continue
            bands = [Image.frombytes("L", size, bytes(p)) for p in planes[:4]]
            alpha = len(bands) == 4
            if not alpha:
                bands.append(Image.new("L", size, 255))
            name = "merged_%d.png" % n
            Image.merge("RGBA", bands).save(os.path.join(out, name))
            result[path] = {"png": name, "alpha": alpha}
        except Exception as error:  # noqa: BLE001 - any file psd-tools cannot read is left out
            print("%s: %s" % (path, error), file=sys.stderr)
    with open(os.path.join(out, "merged.json"), "w") as f:
        json.dump(result, f)


if __name__ == "__main__":
    main()
