#!/usr/bin/env python3
"""Binary records pass between the builds: each helper program (one per
deliverable) writes a file of records made from one seed, and every helper,
of either width, reads every file and checks the values.

usage: cross_width.py WORK_DIRECTORY NAME=HELPER...
Set QUILLON_TEST_SEED to change the seed."""
import os
import subprocess
import sys

work = sys.argv[1]
helpers = dict(argument.split("=", 1) for argument in sys.argv[2:])
seed = os.environ.get("QUILLON_TEST_SEED", "20261222")
count = "400"
os.makedirs(work, exist_ok=True)
failures = 0
for writer, program in helpers.items():
    path = os.path.join(work, writer + ".records")
    result = subprocess.run([program, "write", path, seed, count], capture_output=True, text=True)
    if result.returncode != 0:
        print(f"FAIL: {writer} writing: {result.stderr.strip()}")
        failures += 1
        continue
    for reader, readerProgram in helpers.items():
        result = subprocess.run([readerProgram, "read", path, seed, count], capture_output=True, text=True)
        if result.returncode != 0:
            print(f"FAIL: written by {writer}, read by {reader} (seed {seed}):\n{result.stderr.strip()}")
            failures += 1
        else:
            print(f"ok: written by {writer}, read by {reader}")
sys.exit(1 if failures else 0)
