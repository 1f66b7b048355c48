#!/usr/bin/env python3
"""Checks the tuning headers against the tuning program that writes them.

src/kernel/tuning/tuning64.hpp and tuning32.hpp hold every threshold of
their limb width. The tuning program (bench/tune.cpp) rewrites them line by
line, so each header must stay in the form it reads and writes:

- every line of the Tuning struct is a comment, blank, or one threshold
  `static constexpr Word|double Name = value;` with a literal value (or a
  power of two, for a bound), as the program's line pattern matches them;
- both widths hold the same thresholds in the same order;
- each threshold is swept by the tuning program (its name is a sweep's name
  there) or is one of the program's Bounds, which it leaves as they are;
- each swept threshold has its measurement stamp on the line above it,
  `// Measured YYYY-MM-DD on PROCESSOR, COMPILER -mBITS`, of the header's
  own width;
- each value lies in the domain the kernel needs: a length or a count of
  at least one (no method runs on zero limbs, digits or windows), a point
  cost above zero.

usage: check_tuning_headers.py SOURCE_DIR
"""
import os
import re
import sys

WIDTHS = (64, 32)
THRESHOLD = re.compile(r"^\s*static constexpr (\w+) (\w+) = ([^;]+);(.*)$")
STAMP = re.compile(r"^\s*// Measured (\d{4}-\d{2}-\d{2}) on [^,]+, .+ -m(\d+)[:.]")
SWEEP_NAME = re.compile(r'"(\w+)"')
BOUNDS = re.compile(r"const std::vector<std::string> Bounds\{([^}]*)\};")
INTEGER = re.compile(r"^\d+$")
POWER_OF_TWO = re.compile(r"^Word\{1\} << (\d+)$")
DECIMAL = re.compile(r"^\d+\.\d+$")


def read(root, path):
    with open(os.path.join(root, path), encoding="utf-8") as source:
        return source.read()


def struct_lines(text, bits):
    """The lines between `struct Tuning<bits> {` and its closing `};`."""
    lines = text.splitlines()
    opening = f"struct Tuning<{bits}> {{"
    if opening not in lines:
        return None
    start = lines.index(opening) + 1
    end = lines.index("};", start)
    return lines[start:end]


def value_of(kind, text):
    """The number a threshold's value spells, or None when it is not one the
    tuning program writes."""
    if kind == "Word":
        if INTEGER.match(text):
            return int(text)
        power = POWER_OF_TWO.match(text)
        return 1 << int(power.group(1)) if power else None
    if kind == "double" and DECIMAL.match(text):
        return float(text)
    return None


def check_header(bits, lines, swept, bounds, faults):
    """The thresholds of one header as (name, kind) pairs; faults appended."""
    thresholds = []
    where = f"tuning{bits}.hpp"
    for number, line in enumerate(lines):
        stripped = line.strip()
        if not stripped or stripped.startswith("//"):
            continue
        match = THRESHOLD.match(line)
        if not match:
            faults.append(f"{where}: not a threshold line the tuning program reads: {stripped}")
            continue
        kind, name, text = match.group(1), match.group(2), match.group(3).strip()
        thresholds.append((name, kind))
        value = value_of(kind, text)
        if value is None:
            faults.append(f"{where}: {name} = {text} is not a {kind} literal")
        elif kind == "Word" and value < 1:
            faults.append(f"{where}: {name} = {value}, not a length or count any method can take")
        elif kind == "double" and value <= 0:
            faults.append(f"{where}: {name} = {value}, not a positive cost")
        if name in bounds:
            continue
        if name not in swept:
            faults.append(f"{where}: {name} has no sweep in bench/tune.cpp (nor is it one of its Bounds)")
            continue
        stamp = STAMP.match(lines[number - 1]) if number > 0 else None
        if stamp is None:
            faults.append(f"{where}: {name} has no measurement stamp on the line above it")
        elif int(stamp.group(2)) != bits:
            faults.append(f"{where}: {name} is stamped as measured with -m{stamp.group(2)}")
    return thresholds


def main(root):
    program = read(root, "bench/tune.cpp")
    bounds_list = BOUNDS.search(program)
    if bounds_list is None:
        print("bench/tune.cpp: no Bounds list found")
        return 1
    bounds = set(SWEEP_NAME.findall(bounds_list.group(1)))
    swept = set(SWEEP_NAME.findall(program[: bounds_list.start()])) - bounds
    faults = []
    declared = {}
    for bits in WIDTHS:
        lines = struct_lines(read(root, f"src/kernel/tuning/tuning{bits}.hpp"), bits)
        if lines is None:
            faults.append(f"tuning{bits}.hpp: no struct Tuning<{bits}>")
            continue
        declared[bits] = check_header(bits, lines, swept, bounds, faults)
    if len(declared) == len(WIDTHS) and declared[64] != declared[32]:
        faults.append("tuning64.hpp and tuning32.hpp do not hold the same thresholds in the same order")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(sys.argv[1]))
