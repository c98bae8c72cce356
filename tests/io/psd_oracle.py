"""Writes what python3-psd-tools reads from a PSD or PSB file, for the reader's tests.

Usage: psd_oracle.py FILE OUTDIR. OUTDIR receives layers.json (one entry per layer record, in
file order, bottom first) and, per record k with pixels, layer_k.png (RGBA of the layer
rectangle) and mask_k.png (grey, the mask rectangle), and merged.png holds the file's merged image. Channels are decoded by psd-tools itself.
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
from psd_tools.constants import Tag


def clamp(v, lo, hi):
    return max(lo, min(hi, v))


def adjustment_of(record):
    """The adjustment the record carries, mapped to the program's fields."""
    result = None
    for key, block in record.tagged_blocks.items():
        data = block.data
        if key == Tag.BRIGHTNESS_AND_CONTRAST:
            if result and result["type"] == 3:
                continue
            result = {"type": 3, "legacy": True,
                      "brightness": clamp(data.brightness * 0.004, -1, 1),
                      "contrast": clamp(data.contrast / 100.0, -1, 1)}
        elif key == Tag.CONTENT_GENERATOR_EXTRA_DATA:
            legacy = bool(data.get(b"useLegacy", True))
            b = int(data.get(b"Brgh", 0))
            c = int(data.get(b"Cntr", 0))
            result = {"type": 3, "legacy": legacy,
                      "brightness": clamp(b / (250.0 if legacy else 150.0), -1, 1),
                      "contrast": clamp(c / 100.0, -1, 1)}
        elif key == Tag.POSTERIZE:
            result = {"type": 5, "levels": clamp(int(data), 2, 255)}
        elif key == Tag.INVERT:
            result = {"type": 4}
        elif key == Tag.THRESHOLD:
            result = {"type": 8, "level": clamp(int(data) / 255.0, 0, 1)}
        elif key == Tag.VIBRANCE:
            result = {"type": 7, "vibrance": clamp(int(data.get(b"vibrance", 0)), -100, 100),
                      "saturation": clamp(int(data.get(b"Strt", 0)), -100, 100)}
    return result


def main():
    path, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    psd = PSDImage.open(path)
    version = psd._record.header.version
    info = psd._record.layer_and_mask_information.layer_info
    records = info.layer_records if info is not None and info.layer_records is not None else []
    channel_data = info.channel_image_data if records else []
    layers = []
    for k, record in enumerate(records):
        blocks = record.tagged_blocks
        entry = {"name": record.name, "top": record.top, "left": record.left,
                 "bottom": record.bottom, "right": record.right, "opacity": record.opacity,
                 "blend": record.blend_mode.value.decode("latin-1"),
                 "visible": bool(record.flags.visible), "section": 0,
                 "clipping": int(record.clipping),
                 "keys": [key.value.decode("latin-1") if hasattr(key, "value") else str(key)
                          for key in (blocks.keys() if blocks else [])]}
        fill = blocks.get_data(Tag.BLEND_FILL_OPACITY) if blocks else None
        if fill is not None:
            entry["fill_opacity"] = int(fill)
        luni = blocks.get_data(Tag.UNICODE_LAYER_NAME) if blocks else None
        if luni:
            entry["unicode_name"] = str(luni)
        for tag in (Tag.SECTION_DIVIDER_SETTING, Tag.NESTED_SECTION_DIVIDER_SETTING):
            divider = blocks.get_data(tag) if blocks else None
            if divider is not None:
                entry["section"] = int(divider.kind)
                if divider.blend_mode is not None:
                    entry["section_blend"] = divider.blend_mode.value.decode("latin-1")
        adjustment = adjustment_of(record) if blocks else None
        if adjustment:
            entry["adjustment"] = adjustment
        text = blocks.get_data(Tag.TYPE_TOOL_OBJECT_SETTING) if blocks else None
        if text is not None:
            value = text.text_data.get(b"Txt ", "")
            value = value.value if hasattr(value, "value") else str(value)
            value = value.split("\0")[0].replace("\r", "\n")
            entry["text"] = {"text": value, "tx": text.transform[4], "ty": text.transform[5]}
        mask = record.mask_data
        if mask is not None:
            entry["mask"] = {"top": mask.top, "left": mask.left, "bottom": mask.bottom,
                             "right": mask.right, "disabled": bool(mask.flags.mask_disabled),
                             "parameters": bool(mask.flags.parameters_applied),
                             "default": 255 if mask.background_color >= 128 else 0,
                             "density": int(getattr(mask.parameters, "user_mask_density", None) or 255)
                             if mask.parameters is not None else 255}
        channels = {}
        zip_ids = []
        for info_k, data in zip(record.channel_info, channel_data[k]):
            cid = int(info_k.id)
            if cid == -2 and mask is not None:
                w, h = mask.right - mask.left, mask.bottom - mask.top
            else:
                w, h = record.right - record.left, record.bottom - record.top
            if w <= 0 or h <= 0:
                continue
            if int(data.compression) > 1:
                zip_ids.append(cid)
            try:
                channels[cid] = data.get_data(w, h, 8, version)
            except Exception:
                pass
        entry["zip_channels"] = zip_ids
        w, h = record.right - record.left, record.bottom - record.top
        if w > 0 and h > 0 and 0 in channels and len(channels[0]) == w * h:
            def plane(cid, fill):
                data = channels.get(cid)
                return Image.frombytes("L", (w, h), data if data and len(data) == w * h else bytes([fill]) * (w * h))
            rgba = Image.merge("RGBA", (plane(0, 0), plane(1, 0), plane(2, 0), plane(-1, 255)))
            rgba.save(os.path.join(out, "layer_%d.png" % k))
            entry["pixels"] = True
            entry["has_alpha"] = -1 in channels or -1 in zip_ids
        if mask is not None and -2 in channels:
            mw, mh = mask.right - mask.left, mask.bottom - mask.top
            if len(channels[-2]) == mw * mh:
                Image.frombytes("L", (mw, mh), channels[-2]).save(os.path.join(out, "mask_%d.png" % k))
                entry["mask_pixels"] = True
        layers.append(entry)
    # The merged image's channels as stored (topil would also take a white matte out of them).
    planes = psd._record.image_data.get_data(psd._record.header)
    if psd.depth == 8 and len(planes) >= 3:
        size = (psd.width, psd.height)
        bands = [Image.frombytes("L", size, bytes(p)) for p in planes[:4]]
        if len(bands) == 3:
            bands.append(Image.new("L", size, 255))
        Image.merge("RGBA", bands).save(os.path.join(out, "merged.png"))
    with open(os.path.join(out, "layers.json"), "w") as f:
        json.dump({"width": psd.width, "height": psd.height, "version": version, "layers": layers}, f)


if __name__ == "__main__":
    main()
