#!/usr/bin/env python3
"""Turns the scoreboard's rows (bench/results/scoreboard64.csv and
scoreboard32.csv) into scoreboard.md, a table noting the machine, and
scoreboard.svg, the ratio ours / GMP against operand size on log scales with
one line per operation. Plain SVG written by hand: no plotting package needed.
"""
import csv
import math
import os
import platform
import subprocess
import sys
from datetime import date

WIDTH, HEIGHT = 900, 560
LEFT, RIGHT, TOP, BOTTOM = 70, 250, 30, 60
COLOURS = ["#1f77b4", "#ff7f0e", "#2ca02c", "#d62728", "#9467bd", "#8c564b", "#e377c2",
           "#7f7f7f", "#bcbd22", "#17becf", "#393b79", "#637939", "#843c39"]


def read_rows(folder):
    rows = []
    for name in ("scoreboard64.csv", "scoreboard32.csv"):
        path = os.path.join(folder, name)
        if os.path.exists(path):
            with open(path, newline="") as handle:
                rows.extend(csv.DictReader(handle))
    return rows


def machine():
    model = platform.processor() or platform.machine()
    try:
        with open("/proc/cpuinfo") as info:
            for line in info:
                if line.startswith("model name"):
                    model = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    compiler = subprocess.run(["c++", "--version"], capture_output=True, text=True).stdout.splitlines()
    return f"{model}, {os.cpu_count()} cores, {compiler[0] if compiler else 'unknown compiler'}, {date.today()}"


def write_table(rows, folder, where):
    lines = [f"# Scoreboard: time ours / time GMP (below 1.0 is faster than GMP)", "",
             f"Measured on {where}.", "",
             "| operation | size | ours | GMP | ours / GMP |", "|---|---|---|---|---|"]
    for row in rows:
        ours, gmp = float(row["ours"]), float(row["gmp"])
        if row["kind"] == "memory":
            lines.append(f"| {row['operation']} | {row['size']} | {ours:.2f}x | {gmp:.2f}x | "
                         f"(peak growth over the operands) |")
        else:
            lines.append(f"| {row['operation']} | {row['size']} | {ours:.3g} s | {gmp:.3g} s | {ours / gmp:.2f} |")
    with open(os.path.join(folder, "scoreboard.md"), "w") as handle:
        handle.write("\n".join(lines) + "\n")


def write_plot(rows, folder, where):
    series = {}
    for row in rows:
        if row["kind"] != "time":
            continue
        series.setdefault(row["operation"], []).append((float(row["bits"]), float(row["ours"]) / float(row["gmp"])))
    points = [p for values in series.values() for p in values]
    low_x, high_x = math.log10(min(p[0] for p in points)), math.log10(max(p[0] for p in points))
    low_y, high_y = math.log10(min(0.25, min(p[1] for p in points))), math.log10(max(8, max(p[1] for p in points)))

    def x_of(bits):
        return LEFT + (math.log10(bits) - low_x) / (high_x - low_x) * (WIDTH - LEFT - RIGHT)

    def y_of(ratio):
        return TOP + (high_y - math.log10(ratio)) / (high_y - low_y) * (HEIGHT - TOP - BOTTOM)

    svg = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{WIDTH}" height="{HEIGHT}" '
           f'font-family="sans-serif" font-size="12">', f'<rect width="{WIDTH}" height="{HEIGHT}" fill="white"/>']
    for ratio in (0.25, 0.5, 1, 2, 4, 8):
        if low_y <= math.log10(ratio) <= high_y:
            y = y_of(ratio)
            stroke = "#000" if ratio == 1 else "#ddd"
            svg.append(f'<line x1="{LEFT}" y1="{y:.1f}" x2="{WIDTH - RIGHT}" y2="{y:.1f}" stroke="{stroke}"/>')
            svg.append(f'<text x="{LEFT - 8}" y="{y + 4:.1f}" text-anchor="end">{ratio:g}</text>')
    for exponent in range(math.ceil(low_x), math.floor(high_x) + 1):
        x = x_of(10 ** exponent)
        svg.append(f'<line x1="{x:.1f}" y1="{TOP}" x2="{x:.1f}" y2="{HEIGHT - BOTTOM}" stroke="#eee"/>')
        svg.append(f'<text x="{x:.1f}" y="{HEIGHT - BOTTOM + 16}" text-anchor="middle">10^{exponent}</text>')
    svg.append(f'<text x="{(LEFT + WIDTH - RIGHT) / 2}" y="{HEIGHT - 20}" text-anchor="middle">'
               f'operand size in bits</text>')
    svg.append(f'<text x="16" y="{(TOP + HEIGHT - BOTTOM) / 2}" text-anchor="middle" '
               f'transform="rotate(-90 16 {(TOP + HEIGHT - BOTTOM) / 2})">time ours / time GMP</text>')
    for index, (operation, values) in enumerate(sorted(series.items())):
        colour = COLOURS[index % len(COLOURS)]
        values.sort()
        path = " ".join(f"{x_of(b):.1f},{y_of(r):.1f}" for b, r in values)
        svg.append(f'<polyline points="{path}" fill="none" stroke="{colour}" stroke-width="2"/>')
        for b, r in values:
            svg.append(f'<circle cx="{x_of(b):.1f}" cy="{y_of(r):.1f}" r="3" fill="{colour}"/>')
        y = TOP + 16 * index
        svg.append(f'<line x1="{WIDTH - RIGHT + 15}" y1="{y}" x2="{WIDTH - RIGHT + 35}" y2="{y}" '
                   f'stroke="{colour}" stroke-width="2"/>')
        svg.append(f'<text x="{WIDTH - RIGHT + 40}" y="{y + 4}">{operation}</text>')
    svg.append(f'<text x="{LEFT}" y="{HEIGHT - 4}" fill="#666" font-size="10">{where}</text>')
    svg.append("</svg>")
    with open(os.path.join(folder, "scoreboard.svg"), "w") as handle:
        handle.write("\n".join(svg) + "\n")


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "results")
    rows = read_rows(folder)
    if not rows:
        sys.exit(f"no scoreboard rows in {folder}")
    where = machine()
    write_table(rows, folder, where)
    write_plot(rows, folder, where)


if __name__ == "__main__":
    main()
