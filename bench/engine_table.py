#!/usr/bin/env python3
"""Turns zem_bench's JSON output (with repetitions) into the README's table:
python3 bench/engine_table.py < results.json"""
import json
import sys

rows = {}
for b in json.load(sys.stdin)["benchmarks"]:
    if b.get("aggregate_name", "median") != "median":
        continue
    fields = b["run_name"].split("/")[1:]
    width, height, bpp, angle = fields[:4]
    transparent = len(fields) > 4 and fields[4] == "1"
    sample_type = int(fields[5]) if len(fields) > 5 else 1
    if width == "1":
        continue
    rows[(sample_type, int(bpp), transparent, int(width), int(angle))] = b

# FREE_IMAGE_TYPE values
TYPES = {1: "bitmap", 2: "UINT16", 3: "INT16", 4: "UINT32", 5: "INT32", 6: "FLOAT", 7: "DOUBLE",
         9: "RGB16", 10: "RGBA16", 11: "RGBF", 12: "RGBAF"}
print("| type | depth | size | angle | engine ms | floor ms | engine / floor | peak MB | source + result MB |")
print("|---|---|---|---|---|---|---|---|---|")
for (sample_type, bpp, transparent, width, angle), b in sorted(rows.items()):
    size = b["run_name"].split("/")[1] + " x " + b["run_name"].split("/")[2]
    shown = {30000: "30", 100000: "100", 90000: "90", 1: "0.001"}.get(angle, str(angle / 1000))
    floor = "%.0f" % b["floor_ms"] if "floor_ms" in b else "-"
    ratio = "%.2f" % b["vs_floor"] if "vs_floor" in b else "-"
    name = TYPES.get(sample_type, str(sample_type)) + (" with alpha" if transparent else "")
    print("| %s | %d | %s | %s | %.0f | %s | %s | %.0f | %.0f |" % (
        name, bpp, size, shown, b["real_time"], floor, ratio, b["peak_MB"], b["source_and_result_MB"]))
