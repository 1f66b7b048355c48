#!/usr/bin/env python3
"""Checks the dynamic symbol table of each deliverable against the 50 exports
(no other name may be defined there), that the header's version string spells
its version numbers, that the header declares every export QUILLON_IMPORT
(hosts compiled by GCC then call it without a stub), and that every export of a 32-bit deliverable pops its
own arguments (stdcall): each of its returns must be `ret $N` with N the bytes
of its parameters."""
import re
import subprocess
import sys

EXPORTS = set("""
Z_Init Z_Simplify Z_Zero Z_One Z_Infinity Z_Error Z_Set Z_Get Z_IsQuad Z_IsZero Z_Sign Z_Abs Z_Neg
Z_Copy Z_Compare Z_Add Z_Subtract Z_Multiply Z_Divide Z_Modulo Z_Shift Z_Power Z_PowerModulo Z_Ten
Z_GreatestCommonDivisor Z_LeastCommonMultiple Z_Pochhammer Z_Factorial Z_Log Z_Random Z_Number
Z_String_DLL Z_Write Z_Read Z_Debug
MemoryArithmetic_Add MemoryArithmetic_Subtract MemoryArithmetic_AddInteger MemoryArithmetic_SubtractInteger
MemoryArithmetic_MultiplyInteger MemoryArithmetic_DivideInteger MemoryArithmetic_Compare MemoryArithmetic_Shift
MemoryArithmetic_GetBit MemoryArithmetic_SetBit MemoryArithmetic_SearchHighestBit MemoryArithmetic_Multiplication
MemoryArithmetic_Division MemoryArithmetic_Number MemoryArithmetic_String
""".split())


def header_parameter_bytes(header_path):
    """Stack bytes of each declared export's parameters in a 32-bit process."""
    text = open(header_path).read()
    sizes = {}
    for match in re.finditer(r"QUILLON_CALL\s+(\w+)\s*\(([^)]*)\)\s*;", text):
        name, parameters = match.group(1), match.group(2).strip()
        total = 0
        if parameters and parameters != "void":
            for parameter in parameters.split(","):
                total += 8 if re.search(r"\b(int64_t|double)\b", parameter) else 4
        sizes[name] = total
    return sizes


def dynamic_symbols(library):
    output = subprocess.run(["nm", "-D", "--defined-only", library], check=True,
                            capture_output=True, text=True).stdout
    names = set()
    for line in output.splitlines():
        fields = line.split()
        if len(fields) >= 3 and fields[1] in "TtWwDdBbRrVvi":
            names.add(fields[2].split("@")[0])
    return names


def returns_by_function(library):
    output = subprocess.run(["objdump", "-d", "--no-show-raw-insn", library], check=True,
                            capture_output=True, text=True).stdout
    returns, current = {}, None
    for line in output.splitlines():
        header = re.match(r"^[0-9a-f]+ <([^>]+)>:$", line)
        if header:
            current = header.group(1)
            returns.setdefault(current, [])
            continue
        instruction = re.search(r"\bret[lw]?\b\s*(\$0x[0-9a-f]+)?", line)
        if current and instruction and "\t" in line:
            popped = int(instruction.group(1)[1:], 16) if instruction.group(1) else 0
            returns[current].append(popped)
    return returns


def import_problems(header_path):
    """Every declared export must carry QUILLON_IMPORT, the direct-call attribute."""
    text = open(header_path).read()
    declarations = re.finditer(r"^([^\n;#]*?)QUILLON_CALL\s+(\w+)\s*\(", text, re.MULTILINE)
    return [f"{match.group(2)} is declared without QUILLON_IMPORT" for match in declarations
            if not match.group(1).startswith("typedef") and not match.group(1).startswith("QUILLON_IMPORT ")]


def version_problems(header_path):
    """The version string must spell the three version numbers, which the build reads."""
    text = open(header_path).read()
    parts = [re.search(rf"#define QUILLON_VERSION_{part} (\d+)\n", text) for part in ("MAJOR", "MINOR", "PATCH")]
    string = re.search(r'#define QUILLON_VERSION_STRING "([^"]*)"', text)
    if not all(parts) or not string:
        return ["the header lacks a version macro"]
    numbers = ".".join(part.group(1) for part in parts)
    return [] if string.group(1) == numbers else [f"QUILLON_VERSION_STRING {string.group(1)} is not {numbers}"]


def main():
    header, libraries = sys.argv[1], sys.argv[2:]
    declared = header_parameter_bytes(header)
    failures = version_problems(header) + import_problems(header)
    if set(declared) != EXPORTS:
        failures.append(f"header declares {sorted(set(declared) ^ EXPORTS)} differently from the 50 exports")
    for library in libraries:
        symbols = dynamic_symbols(library)
        extra = symbols - EXPORTS
        missing = EXPORTS - symbols
        if extra:
            failures.append(f"{library}: exports names outside the interface: {sorted(extra)}")
        if missing:
            failures.append(f"{library}: missing exports: {sorted(missing)}")
        if "32" in library.rsplit("/", 1)[-1]:
            returns = returns_by_function(library)
            for name in sorted(symbols & EXPORTS):
                expected = declared.get(name)
                popped = returns.get(name, [])
                if not popped or any(bytes_ != expected for bytes_ in popped):
                    failures.append(f"{library}: {name} returns with {popped}, expected ret ${expected}")
    for failure in failures:
        print("FAIL:", failure)
    print(f"{len(libraries)} libraries checked: {'0 failed' if not failures else str(len(failures)) + ' failures'}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
