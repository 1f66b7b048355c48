#!/usr/bin/env python3
"""Compiles and runs every complete program of the reference manual.

Each fenced ```c or ```cpp block of docs/*.md that defines main() is built
against each given deliverable through the public header, the way a reader
would build it, and run; it must compile without warnings and exit with 0
(the examples check their own results). A failure prints the block's file and
line and the compiler's or the program's output.

usage: check_examples.py DOCS_DIR INCLUDE_DIR WORK_DIR C_COMPILER CXX_COMPILER
       "EXTRA FLAGS" NAME=LIBRARY_FILE:LIMB_BITS ...
"""
import os
import re
import subprocess
import sys

BLOCK = re.compile(r"^```(c|cpp)\n(.*?)^```", re.S | re.M)


def examples(docs_dir):
    for name in sorted(os.listdir(docs_dir)):
        if not name.endswith(".md"):
            continue
        path = os.path.join(docs_dir, name)
        text = open(path, encoding="utf-8").read()
        for match in BLOCK.finditer(text):
            language, code = match.group(1), match.group(2)
            if re.search(r"\bint main\s*\(", code):
                line = text.count("\n", 0, match.start()) + 1
                yield f"{name}:{line}", language, code


def build_and_run(label, language, code, deliverable, work_dir, tools, include_dir, extra_flags):
    name, location = deliverable.split("=", 1)
    library, bits = location.rsplit(":", 1)
    stem = re.sub(r"[^A-Za-z0-9]", "_", f"{label}_{name}")
    source = os.path.join(work_dir, stem + (".c" if language == "c" else ".cpp"))
    program = os.path.join(work_dir, stem)
    with open(source, "w", encoding="utf-8") as out:
        out.write(code)
    compiler, standard = (tools[0], "-std=c99") if language == "c" else (tools[1], "-std=c++17")
    library_dir = os.path.dirname(library)
    command = [compiler, standard, f"-m{bits}", "-Wall", "-Wextra", "-Werror", "-I", include_dir,
               source, "-o", program, library, f"-Wl,-rpath,{library_dir}"] + extra_flags
    if language == "c":
        command.append("-pedantic")
    built = subprocess.run(command, capture_output=True, text=True)
    if built.returncode != 0:
        return f"{label} does not compile against {name}:\n{built.stderr}"
    try:
        ran = subprocess.run([program], capture_output=True, text=True, timeout=120)
    except subprocess.TimeoutExpired:
        return f"{label} did not finish against {name}"
    if ran.returncode != 0:
        return f"{label} exits with {ran.returncode} against {name}:\n{ran.stdout}{ran.stderr}"
    return None


def main():
    docs_dir, include_dir, work_dir, c_compiler, cxx_compiler, extra = sys.argv[1:7]
    deliverables = sys.argv[7:]
    os.makedirs(work_dir, exist_ok=True)
    found = list(examples(docs_dir))
    if not found:
        print("no complete example found in", docs_dir)
        return 1
    failures = []
    for label, language, code in found:
        for deliverable in deliverables:
            failure = build_and_run(label, language, code, deliverable, work_dir, (c_compiler, cxx_compiler),
                                    include_dir, extra.split())
            if failure:
                failures.append(failure)
    for failure in failures:
        print(failure)
    print(f"{len(found)} examples, {len(deliverables)} libraries, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
