#!/usr/bin/env python3
"""Turns zem_bench's JSON output (with repetitions) into the README's table:
python3 bench/engine_table.py < results.json"""
import json
import sys

rows = {}
for b in json.load(sys.stdin)["benchmarks"]:
    if b.get("aggregate_name", "median") != "median":
        continue
    width, height, bpp, angle = b["run_name"].split("/")[1:5]
    if width == "1":
        continue
    rows[(int(bpp), int(width), int(angle))] = b

print("| depth | size | angle | engine ms | floor ms | engine / floor | peak MB | source + two largest MB |")
print("|---|---|---|---|---|---|---|---|")
for (bpp, width, angle), b in sorted(rows.items()):
    size = b["run_name"].split("/")[1] + " x " + b["run_name"].split("/")[2]
    shown = {30000: "30", 100000: "100", 90000: "90", 1: "0.001"}.get(angle, str(angle / 1000))
    floor = "%.0f" % b["floor_ms"] if "floor_ms" in b else "-"
    ratio = "%.2f" % b["vs_floor"] if "vs_floor" in b else "-"
    print("| %d | %s | %s | %.0f | %s | %s | %.0f | %.0f |" % (
        bpp, size, shown, b["real_time"], floor, ratio, b["peak_MB"], b["expected_MB"]))
