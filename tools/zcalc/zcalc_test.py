#!/usr/bin/env python3
"""End-to-end tests of zcalc through its command line and standard input.
Expected values come from Python's own integers; usage: zcalc_test.py ZCALC."""
import math
import random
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
WORDS = [("1/0", "Error"), ("0^0", "Error"), ("log10(1000)", "3"), ("log10(0)", "-Infinity")]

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

for failure in failures:
    print("FAIL:", failure)
print(f"{len(failures)} failures")
sys.exit(1 if failures else 0)
