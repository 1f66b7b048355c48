#!/usr/bin/env python3
"""Checks that the README's examples are the consumer programs of examples/.

The one ```c block and the one ```cpp block of README.md must be
examples/c/quillon_example.c and examples/cpp/quillon_example.cpp exactly, the
indented output after each ("It prints") must be the expected.txt the
consumer build compares that program's output with, and every line of a
```cmake block must be a line of one of the examples' CMakeLists.txt files. So
what a reader copies from the README is what CI builds and runs.

usage: check_readme.py SOURCE_DIR
"""
import os
import re
import sys

FENCE = re.compile(r"^```(\w+)\n(.*?)^```\n", re.S | re.M)
PROGRAMS = {"c": "examples/c", "cpp": "examples/cpp"}


def read(root, path):
    with open(os.path.join(root, path), encoding="utf-8") as source:
        return source.read()


def printed_after(text, position):
    """The indented block that follows "It prints" after position, unindented."""
    match = re.compile(r"\s*It prints\n\n((?:    .*\n|\n)+)").match(text, position)
    if not match:
        return None
    lines = match.group(1).rstrip("\n").split("\n")
    return "".join(line[4:] + "\n" for line in lines)


def problems(root):
    readme = read(root, "README.md")
    found = []
    seen = {language: 0 for language in PROGRAMS}
    cmake_lines = set()
    for folder in ("examples", "examples/c", "examples/cpp"):
        cmake_lines |= {line.strip() for line in read(root, f"{folder}/CMakeLists.txt").splitlines()}
    for block in FENCE.finditer(readme):
        language, code = block.group(1), block.group(2)
        line = readme.count("\n", 0, block.start()) + 1
        if language in PROGRAMS:
            seen[language] += 1
            folder = PROGRAMS[language]
            program = f"{folder}/quillon_example.{language}"
            if code != read(root, program):
                found.append(f"README.md:{line}: the {language} example differs from {program}")
            if printed_after(readme, block.end()) != read(root, f"{folder}/expected.txt"):
                found.append(f"README.md:{line}: the output shown differs from {folder}/expected.txt")
        elif language == "cmake":
            for offset, text in enumerate(code.splitlines()):
                if text.strip() and text.strip() not in cmake_lines:
                    found.append(f"README.md:{line + 1 + offset}: '{text.strip()}' is in no examples CMakeLists.txt")
    for language, count in seen.items():
        if count != 1:
            found.append(f"README.md has {count} ```{language} blocks, expected the one example program")
    return found


def main():
    found = problems(sys.argv[1])
    for problem in found:
        print("FAIL:", problem)
    print(f"README examples: {len(found)} problems")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
