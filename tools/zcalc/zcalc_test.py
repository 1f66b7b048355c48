#!/usr/bin/env python3
"""End-to-end tests of zcalc through its command line and standard input.
Expected values come from Python's own integers; usage: zcalc_test.py ZCALC."""
import math
import os
import random
import re
import subprocess
import sys

ZCALC = sys.argv[1]
failures = []


def run(arguments, stdin=None):
    return subprocess.run([ZCALC] + arguments, input=stdin, capture_output=True, text=True, timeout=120)


def check(condition, message):
    if not condition:
        failures.append(message)


def quotient(a, b):
    q = abs(a) // abs(b)
    return q if (a < 0) == (b < 0) else -q


def remainder(a, b):
    m = abs(a) % abs(b)
    if m == 0:
        return 0
    divisorSign = 1 if b > 0 else -1
    return divisorSign * (m if (a < 0) == (b < 0) else abs(b) - m)


def rising(x, n):
    product = 1
    for i in range(n):
        product *= x + i
    return product


CASES = [
    ("1+2*3", 7), ("(1+2)*3", 9), ("2^100", 2**100), ("2^3^2", 512), ("-2^2", -4), ("--3", 3),
    ("+5", 5), ("-5+7", 2), ("5-7", -2), ("-7/2", -3), ("7/-2", -3), ("-7%2", remainder(-7, 2)),
    ("7%-2", remainder(7, -2)), ("-7%-2", -1), ("6%3", 0), ("20!", math.factorial(20)), ("3!!", 720),
    ("gcd(12, 18)", 6), ("lcm(4,6)", 12), ("powmod(2,10,1000)", 24), ("powmod(3, 200, 1000007)", pow(3, 200, 1000007)),
    ("rising(3,4)", 360), ("shift(1,100)", 2**100), ("shift(1024,-3)", 128), ("shift(-5, 2)", -20),
    ("123456789012345678901234567890 * 987654321098765432109876543210",
     123456789012345678901234567890 * 987654321098765432109876543210),
    ("  7 *\t6 ", 42), ("0007", 7),
]
WORDS = [("log10(1000)", "3"), ("log10(0)", "-Infinity"), ("abs(-5)", "5"), ("abs(5 - 2^100)", str(2**100 - 5)),
         ("sign(-5)", "-1"), ("sign(0)", "0"), ("sign(2^200)", "1"), ("x = -3; x * x", "9"), ("1 + 1 # two", "2")]
# Expressions whose value is the error value: printed as the library's word, exit status 2.
# An operand that is the error value gives it again, also where the library reads it as 0.
ERRORS = ["1/0", "0^0", "powmod(2, 3, 0)", "sign(1/0)", "x = 1/0; x", "(1/0)!", "(0^0)!!", "shift(1/0, 3)",
          "shift(5, 1/0)", "random(1/0)", "rising(3, 1/0)", "log10(1/0)", "gcd(log10(5), 1/0)"]

rng = random.Random(20261222)
for _ in range(20):
    a = rng.randrange(-10**60, 10**60)
    b = rng.randrange(1, 10**25) * rng.choice([-1, 1])
    CASES.append((f"({a}) * ({b}) + ({a})", a * b + a))
    CASES.append((f"({a}) / ({b})", quotient(a, b)))
    CASES.append((f"({a}) % ({b})", remainder(a, b)))
    CASES.append((f"rising({b % 1000}, 30) - ({a})", rising(b % 1000, 30) - a))

expressions = [text for text, _ in CASES] + [text for text, _ in WORDS]
expected = [str(value) for _, value in CASES] + [word for _, word in WORDS]
result = run(expressions)
lines = result.stdout.splitlines()
check(result.returncode == 0, f"valid expressions gave exit status {result.returncode}: {result.stderr}")
check(len(lines) == len(expected), f"expected {len(expected)} lines, got {len(lines)}")
for expression, want, got in zip(expressions, expected, lines):
    check(want == got, f"{expression!r}: expected {want}, got {got}")

result = run(ERRORS)
check(result.returncode == 2, f"error values gave exit status {result.returncode}: {result.stderr}")
check(result.stdout.splitlines() == ["Error"] * len(ERRORS), f"error values printed {result.stdout!r}")

# random(bound) stays within 0..bound.
draws = run(["random(6)"] * 50).stdout.split()
check(len(draws) == 50 and all(0 <= int(d) <= 6 for d in draws), f"random(6) gave {draws}")

# Syntax errors: a message with the position, exit status 1, later arguments still evaluated.
for text, position in [("1+", 3), ("(1", 3), ("1 2", 3), ("foo(3)", 1), ("gcd(1)", 6), ("2*", 3), ("", 1),
                       ("log10(10)+1", 1), ("1+(" * 2000 + "1", None)]:
    result = run([text, "1+1"])
    check(result.returncode == 1, f"{text[:20]!r}: exit status {result.returncode}")
    check(result.stdout.strip() == "2", f"{text[:20]!r}: later argument not evaluated ({result.stdout!r})")
    if position is not None:
        check(f"position {position}:" in result.stderr, f"{text!r}: no position {position} in {result.stderr!r}")

# Standard input: one result per non-blank line, errors do not stop the rest.
result = run([], stdin="1+1\n\n(2\n10^30\n-inf\n")
check(result.stdout.splitlines() == ["2", str(10**30)], f"stdin results {result.stdout!r}")
check(result.returncode == 1 and "position 3:" in result.stderr and "position 2:" in result.stderr,
      f"stdin errors: {result.returncode} {result.stderr!r}")

# Variables, the last result and comments; statements after a refused one on the same line are skipped,
# the next argument or line goes on.
x = 2**64 + 1
SESSION = [("x = 2^64 + 1", []), ("x * x", [x * x]), ("_ - 1", [x * x - 1]), ("y = x; y = y + 1; y; _ + x", [x + 1, 2 * x + 1]),
           ("_", [2 * x + 1]), ("z = 5 # five", []), ("z!; 1 +; z", [120]), ("z", [5]),
           ("log = log10(100); log", ["2"]), ("rising(z, z)", [5 * 6 * 7 * 8 * 9])]
result = run([text for text, _ in SESSION[:1]] + [text for text, _ in SESSION[1:]])
want = [str(value) for _, values in SESSION for value in values]
check(result.stdout.splitlines() == want, f"session printed {result.stdout!r}, expected {want}")
check(result.returncode == 1 and result.stderr.count("position") == 1, f"session: {result.returncode} {result.stderr!r}")

# Exit status: 1 for a refused statement wins over 2 for an error value, in either order.
for arguments, status in [(["1+1"], 0), (["1/0", "2"], 2), (["1+", "2"], 1), (["1/0", "1+"], 1), (["1+", "1/0"], 1),
                          (["y"], 1), (["_"], 1), (["gcd = 3"], 1), (["10^10^10"], 1), (["log10(0)"], 0)]:
    result = run(arguments)
    check(result.returncode == status, f"{arguments}: exit status {result.returncode}, expected {status}")
result = run([], stdin="1/0\n2\n")
check(result.returncode == 2, f"stdin with an error value: exit status {result.returncode}")

# Command line.
HEADER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "include", "quillon.h")
version = re.search(r'#define QUILLON_VERSION_STRING "([^"]+)"', open(HEADER).read()).group(1)
helpText = run(["--help"]).stdout
for word in ["Usage: zcalc", "--digits", "--max-digits", "Exit status", "Error", "x = 2^64 + 1"] + \
            ["abs", "sign", "gcd", "lcm", "powmod", "rising", "random", "log10", "shift"]:
    check(word in helpText, f"--help does not mention {word!r}")
for arguments, status, output in [(["-h"], 0, helpText), (["help"], 0, helpText), (["--version"], 0, f"zcalc {version}\n"),
                                  (["-V"], 0, f"zcalc {version}\n"), (["-e", "-7 % 2", "--", "-8", "--3"], 0, "1\n-8\n3\n"),
                                  (["-(1)", "-d", "2", "-2^20"], 0, "-1\n-10...76 (7 digits)\n"),
                                  (["--bogus"], 1, ""), (["-x"], 1, ""), (["--digits"], 1, ""), (["--digits", "many", "1"], 1, ""),
                                  (["--max-digits=-1", "1"], 1, "")]:
    result = run(arguments)
    check(result.returncode == status and result.stdout == output,
          f"{arguments}: status {result.returncode}, output {result.stdout[:60]!r} (expected {status}, {output[:60]!r})")
    check((status != 0) == ("zcalc --help" in result.stderr), f"{arguments}: stderr {result.stderr!r}")

# --digits shows the first and last digits and the count of a longer result.
def abbreviated(value, shown):
    text = str(value)
    digits = text.lstrip("-")
    if len(digits) <= 2 * shown:
        return text
    return f"{text[:len(text) - len(digits) + shown]}...{digits[-shown:]} ({len(digits)} digits)"

for shown, expression, value in [(5, "1000!", math.factorial(1000)), (5, "1234567890", 1234567890),
                                 (5, "12345678901", 12345678901), (3, "-(2^100)", -2**100), (1, "-123", -123)]:
    result = run(["--digits", str(shown), expression])
    check(result.stdout == abbreviated(value, shown) + "\n", f"--digits {shown} {expression}: {result.stdout!r}")

# Results beyond the digit limit are refused before they are computed, with a message that names the option.
REFUSED = None
for expression, limit, want in [("2^3321", 1000, 2**3321), ("2^3322", 1000, REFUSED), ("(-2)^3321", 1000, -2**3321),
                                ("shift(1, 3321)", 1000, 2**3321), ("shift(1, 3322)", 1000, REFUSED),
                                ("449!", 1000, math.factorial(449)), ("450!", 1000, REFUSED),
                                ("rising(2, 448)", 1000, math.factorial(449)), ("rising(2, 449)", 1000, REFUSED),
                                ("rising(-449, 449)", 1000, -math.factorial(449)), ("rising(-450, 450)", 1000, REFUSED),
                                ("rising(-5, 11)", 1000, 0), ("rising(-450, 1000)", 1000, REFUSED), ("2^3322", 0, 2**3322),
                                ("10^10^10", None, REFUSED), ("2^332192810", None, REFUSED), ("shift(5, 10^15)", None, REFUSED),
                                ("(10^20)!", None, REFUSED), ("rising(10^30, 10^7)", None, REFUSED), ("2^-5", 10, 0),
                                ("1^(10^50)", 60, 1)]:
    arguments = ([] if limit is None else ["--max-digits", str(limit)]) + [expression]
    result = run(arguments)
    refused = want is REFUSED
    check((result.returncode == 1) == refused and ("--max-digits" in result.stderr) == refused,
          f"{arguments}: status {result.returncode}, stderr {result.stderr!r}, expected refused={refused}")
    check(refused or result.stdout == f"{want}\n", f"{arguments}: {result.stdout[:40]!r}")

# The refusal tells the estimated size, also of a count beyond the machine word.
for expression, estimate in [("10^10^10", "about 10000000001 digits"), ("(10^30)!", "about 2.96e+31 digits"),
                             ("2^(10^100)", "about 3.01e+99 digits"), ("(10^400)!", "more digits than any memory")]:
    result = run([expression])
    check(estimate in result.stderr, f"{expression}: no {estimate!r} in {result.stderr!r}")

# Standard input: several statements a line, comments, quit ends the input.
result = run([], stdin="x = 5\n# only a comment\nx^2 ; x + 1\n\n  quit  \n1+1\n")
check(result.stdout == "25\n6\n" and result.returncode == 0, f"stdin session: {result.stdout!r} {result.returncode}")

# Input that is no expression is reported safely: control characters, format directives, very long lines.
for text, position, shown in [("1 +\x1b[A", 4, "'\\x1b'"), ("%s%n%x", 1, "'%'"), ("1" * 200000 + "+", 200002, "ended")]:
    result = run([], stdin=text + "\n")
    check(result.returncode == 1 and f"position {position}:" in result.stderr and shown in result.stderr,
          f"{text[:20]!r}: {result.returncode} {result.stderr[-200:]!r}")

for failure in failures:
    print("FAIL:", failure)
print(f"{len(failures)} failures")
sys.exit(1 if failures else 0)
