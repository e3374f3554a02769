#!/usr/bin/env python3
"""Seeded random inputs through the dialogue on Linux and on Windows.

Both builds must print the same digits, except for residues near zero (a
part far below the other, whose last bits depend on the system's sin and
cos) and the sign the formatter gives a NaN.

  sweep_test.py --linux TOOL --windows WINE TOOL.exe [--count N] [--seed S]
"""
import argparse
import random
import re
import subprocess
import sys

RESULT = re.compile(r"Действительная часть (\S+) Мнимая часть (\S+) $")


def random_real(rng):
    kind = rng.random()
    if kind < 0.05:
        return rng.choice(["0", "-0", "1", "-1"])
    if kind < 0.15:  # the far ends of the range
        return f"{rng.uniform(-9.99, 9.99):.6g}e{rng.randint(-300, 300)}"
    if kind < 0.25:
        return f"{rng.uniform(-100, 100):.3f}"
    return repr(rng.uniform(-3, 3) * 10 ** rng.randint(-3, 3))


def random_power(rng):
    if rng.random() < 0.1:
        return str(rng.randint(-1100, 1100))  # overflow of r^n at either end
    return str(rng.randint(-40, 40))


def run(command, lines):
    result = subprocess.run(
        command, input="\n".join(lines).encode() + b"\n", capture_output=True, check=True
    )
    return result.stdout.decode("cp866").splitlines()


def parts(line):
    status, output, _ = line.split("|")
    match = RESULT.search(output)
    return status, (match.groups() if match else ())


def is_residue(text, other):
    try:
        value, scale = abs(float(text)), abs(float(other))
    except ValueError:
        return False
    return value <= 1e-9 * scale


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--linux", required=True)
    parser.add_argument("--windows", required=True, nargs="+")
    parser.add_argument("--count", type=int, default=3000)
    parser.add_argument("--seed", type=int, default=20261222)
    args = parser.parse_args()

    rng = random.Random(args.seed)
    inputs = [
        f"{random_real(rng)} {random_real(rng)} {random_power(rng)}" for _ in range(args.count)
    ]
    linux = run([args.linux], inputs)
    windows = [line.replace("\r", "") for line in run(args.windows, inputs)]
    if len(linux) != len(inputs) or len(windows) != len(inputs):
        sys.exit(f"expected {len(inputs)} lines, got {len(linux)} and {len(windows)}")

    mismatches = residues = 0
    for text, lin, win in zip(inputs, linux, windows):
        lin_status, lin_parts = parts(lin)
        win_status, win_parts = parts(win)
        same = lin_status == win_status and len(lin_parts) == len(win_parts)
        for i, (a, b) in enumerate(zip(lin_parts, win_parts)):
            other = lin_parts[1 - i]
            if a.replace("-nan", "nan") == b.replace("-nan", "nan"):
                continue
            if is_residue(a, other) and is_residue(b, win_parts[1 - i]):
                residues += 1
                continue
            same = False
        if not same:
            mismatches += 1
            print(f"input {text!r}:\n  linux   {lin}\n  windows {win}")
    print(f"{len(inputs)} inputs, {residues} residues differ, {mismatches} mismatches")
    sys.exit(1 if mismatches else 0)


if __name__ == "__main__":
    main()
