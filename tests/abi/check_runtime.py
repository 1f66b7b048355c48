#!/usr/bin/env python3
"""Checks that each deliverable is self-contained: its dynamic section needs
nothing beyond the C library, libm and the dynamic loader, no symbol of the
C++ run-time is exported from it, and it refers to no symbol that only
libstdc++ or libgcc_s could provide."""
import re
import subprocess
import sys

ALLOWED_NEEDED = {"libc.so.6", "libm.so.6", "ld-linux-x86-64.so.2", "ld-linux.so.2"}
# Symbol versions of libstdc++ (GLIBCXX_, CXXABI_) and libgcc_s (GCC_).
RUNTIME_VERSION = re.compile(r"@+(GLIBCXX|CXXABI|GCC)_")
# Mangled C++ names and the C++ ABI and unwinder entry points.
RUNTIME_NAME = re.compile(r"^(_Z|__cxa_|__gxx_|_Unwind_)")


def readelf(option, library):
    return subprocess.run(["readelf", option, "-W", library], check=True,
                          capture_output=True, text=True).stdout


def needed_libraries(library):
    return re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", readelf("-d", library))


def dynamic_symbols(library):
    """(name, binding, defined) for each dynamic symbol."""
    symbols = []
    for line in readelf("--dyn-syms", library).splitlines():
        fields = line.split()
        if len(fields) >= 8 and fields[0].endswith(":") and fields[0][:-1].isdigit():
            symbols.append((fields[7], fields[4], fields[6] != "UND"))
    return symbols


def problems(library):
    found = [f"needs {name}" for name in needed_libraries(library) if name not in ALLOWED_NEEDED]
    for name, binding, defined in dynamic_symbols(library):
        if defined and RUNTIME_NAME.match(name):
            found.append(f"exports the C++ run-time symbol {name}")
        if not defined and binding != "WEAK" and RUNTIME_VERSION.search(name):
            found.append(f"refers to {name}, which only the C++ run-time provides")
    return found


def main():
    libraries = sys.argv[1:]
    failures = [f"{library}: {problem}" for library in libraries for problem in problems(library)]
    for failure in failures:
        print("FAIL:", failure)
    print(f"{len(libraries)} libraries checked: {len(failures)} failures")
    return 1 if failures or not libraries else 0


if __name__ == "__main__":
    sys.exit(main())
