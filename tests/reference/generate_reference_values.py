#!/usr/bin/python3
"""Generator of the reference values pinned in the C++ tests.

Every value is computed here, independently of the engine's C++ code, from the
formulas of the method written out term by term, with the single-precision
constants and narrowings applied where the method prescribes them
(numpy.float32 for a narrowing). The true Bessel functions come from mpmath.

The values live in the C++ test files between marker comments

    // begin generated: NAME (tests/reference/generate_reference_values.py)
    ...
    // end generated: NAME

Usage (Debian's Python with python3-numpy and python3-mpmath):

    /usr/bin/python3 tests/reference/generate_reference_values.py            print every table
    /usr/bin/python3 tests/reference/generate_reference_values.py --check    compare with the test files
    /usr/bin/python3 tests/reference/generate_reference_values.py --write    rewrite the tables in place
    /usr/bin/python3 tests/reference/generate_reference_values.py --envelope accuracy of the Bessel method

--check exits with status 1 when a pinned value differs from the generated one
beyond the tolerance its test uses, or when a table has a different shape.
"""
import argparse
import cmath
import math
import os
import re
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from refvalues import bessel  # noqa: E402
from refvalues.footing import disc_impedance, stratum_footing_impedance  # noqa: E402
from refvalues.interaction import (dynamic_lateral_factors, dynamic_vertical_factor,  # noqa: E402
                                   lateral_interaction_factors, vertical_interaction_factor)
from refvalues.precision import HALF_PI_SINGLE  # noqa: E402
from refvalues.single_pile import single_pile_head_impedances  # noqa: E402

IMPEDANCE_TEST = os.path.join("tests", "impedance", "reference_values_test.cc")
BESSEL_TEST = os.path.join("tests", "numerics", "bessel_test.cc")
SCRIPT = "tests/reference/generate_reference_values.py"


class Block:
    """The text of one generated table and the numbers in it, each with the
    rule by which a pinned value is compared with the generated one."""

    def __init__(self, name, path, indent):
        self.name = name
        self.path = path
        self.indent = indent
        self.lines = []
        self.tokens = []  # (value, kind, tolerance); kind exact, part or modulus

    def exact(self, value, text=None):
        self.tokens.append((float(value), "exact", 0.0))
        return text if text is not None else repr(float(value))

    def part(self, value, tolerance, text=None):
        """A real number, or one part of a complex number, compared relative to itself."""
        self.tokens.append((float(value), "part", tolerance))
        return text if text is not None else repr(float(value))

    def complex_parts(self, z, tolerance, kind="part", digits=None):
        """'re, im' of z; kind modulus compares the pair relative to its modulus."""
        texts = []
        for v in (z.real, z.imag):
            self.tokens.append((float(v), kind, tolerance))
            texts.append(_short(v, digits) if digits else repr(float(v)))
        return ", ".join(texts)

    def line(self, text):
        self.lines.append(text)

    def text(self):
        return "\n".join(self.lines) + "\n"


def _short(value, digits):
    """value to the given number of significant digits, C++ spelling."""
    if value == 0.0:
        return "0.0"
    text = "%.*g" % (digits, value)
    text = re.sub(r"e([-+])0*(\d)", lambda m: "e" + ("-" if m.group(1) == "-" else "") + m.group(2), text)
    return text


def _complex_list(block, values, tolerance, kind="part", lead="       ", closing="}}},"):
    """Lines of a std::array<Complex, n> initializer, as the tests lay them out."""
    for k, z in enumerate(values):
        pair = "{" + block.complex_parts(z, tolerance, kind) + "}"
        if k == 0:
            prefix = lead + "{{"
        else:
            prefix = lead + "  "
        suffix = closing if k == len(values) - 1 else ","
        block.line(prefix + pair + suffix)


def _comment(block, text):
    for line in text.split("\n"):
        block.line(" " * block.indent + "// " + line)


# Disc on a half-space: H, V, Rx, Ry, T, single-narrowed (one unit in the last
# place of a float at most).
DISC_CASES = [
    ("Low Poisson's ratio set, four different radii.", (0.5, 0.3, 0.05, 1.0, 1.2, 1.4, 1.6)),
    ("High Poisson's ratio set.", (0.8, 0.45, 0.03, 2.0, 2.5, 1.5, 2.2)),
]


def disc_block():
    b = Block("disc", IMPEDANCE_TEST, 6)
    for comment, args in DISC_CASES:
        _comment(b, comment)
        b.line("      {" + ", ".join(b.exact(v) for v in args) + ",")
        _complex_list(b, disc_impedance(*args), 1.2e-7)
    return b


STRATUM_CASES = [
    ("Above both stratum frequencies.",
     (30.0, 1.0, 10.0, 0.35, 0.05, 18.0, 150.0, 9.81), (2.0, 2.1, 2.2, 2.3, 2.4)),
    ("Below both.", (3.0, 1.0, 10.0, 0.35, 0.05, 18.0, 150.0, 9.81), (2.0, 2.1, 2.2, 2.3, 2.4)),
    ("Nearly incompressible soil at a high frequency: no floor on the\n"
     "rocking stiffness factor, torsion beyond at = 3.",
     (60.0, 0.5, 6.0, 0.46, 0.04, 19.0, 120.0, 9.81), (3.0, 3.1, 3.2, 2.8, 3.5)),
]


def stratum_block():
    b = Block("stratum", IMPEDANCE_TEST, 6)
    for comment, args, radii in STRATUM_CASES:
        _comment(b, comment)
        b.line("      {" + ", ".join(b.exact(v) for v in args) + ", {"
               + ", ".join(b.exact(r) for r in radii) + "},")
        _complex_list(b, stratum_footing_impedance(*args, radii), 1e-13)
    return b


ALONG = (0.5, 0.3, 0.2)
ACROSS = (0.35, 0.15, 0.1)
LOADING_ANGLE = 0.3
DYNAMIC_CASES = [(a, s) for s in (4.0, 7.0, 12.0) for a in (0.2, 0.7, 1.3)]


def dynamic_block():
    b = Block("dynamic_factors", IMPEDANCE_TEST, 6)
    for a, s in DYNAMIC_CASES:
        b.line("      {" + b.exact(a) + ", " + b.exact(s) + ",")
        _complex_list(b, dynamic_lateral_factors(a, s, LOADING_ANGLE, ALONG, ACROSS), 1e-12, "modulus",
                      closing="}},")
        b.line("       {" + b.complex_parts(dynamic_vertical_factor(a, s, 0.4), 1e-12, "modulus") + "}},")
    return b


VERTICAL_CASES = [
    ((3.0, 20.0, 1000.0, 10.0, 0.3, 1.0), "between the 10 and 25 fits"),
    ((6.0, 35.0, 3000.0, 50.0, 0.4, 2.5), "25 to 50, stiff pile, taper"),
    ((12.0, 70.0, 20000.0, 0.5, 0.25, 3.5), "50 to 100, far, soft base"),
    ((4.0, 120.0, 500.0, 200.0, 0.3, 1.5), "beyond 100, stiff base"),
    ((2.5, 8.0, 100.0, 1.0, 0.3, 1.0), "below 10"),
    ((15.0, 15.0, 200.0, 5.0, 0.35, 2.2), "far spacing, 10 to 25"),
    ((7.0, 50.0, 5000.0, 30.0, 0.3, 1.2), "at a tabulated slenderness"),
]


def static_vertical_block():
    b = Block("static_vertical", IMPEDANCE_TEST, 6)
    for args, comment in VERTICAL_CASES:
        text = ("      {" + ", ".join(b.exact(v) for v in args) + ", "
                + b.part(vertical_interaction_factor(*args), 1e-12) + "},")
        b.line(text + " " * max(2, 71 - len(text)) + "// " + comment)
    return b


LATERAL_CASES = [(3.0, 0.01, 0.0, 0.0), (7.0, 0.01, 0.4, 1.5), (5.0, 0.001, HALF_PI_SINGLE, 0.0)]


def static_lateral_block():
    b = Block("static_lateral", IMPEDANCE_TEST, 6)
    for s, bending, beta, free in LATERAL_CASES:
        text = "      {" + b.exact(s) + ", " + b.exact(bending) + ", "
        # A quarter turn is written by its name, which carries no digits to compare.
        text += "kHalfPiSingle" if beta == HALF_PI_SINGLE else b.exact(beta)
        values = lateral_interaction_factors(s, bending, beta, free)
        b.line(text + ", " + b.exact(free) + ", {" + ", ".join(b.part(v, 1e-12) for v in values) + "}},")
    return b


PILE = dict(unitWeight=24.0, poissonRatio=0.2, youngsModulus=3.0e7, rigidityCoefficient=1.2, staticLoad=800.0,
            materialDamping=0.03, area=(0.5, 0.38, 0.28), torsionConst=(0.04, 0.024, 0.0127))
PILE_THICKNESS = (3.0, 5.0, 4.0)
PILE_RADII = (0.4, 0.35, 0.3)
PILE_INERTIAS = (0.02, 0.012, 0.0064)
BELOW = dict(belowVs=250.0, belowUnitWeight=19.5, belowPoisson=0.3, belowDamping=0.05)
GRAVITY = 9.81
PILE_CASES = [
    (None, (25.0, 0.0, 0.0)),
    ("Below both cut-offs: the tip keeps material damping only.", (25.0, 30.0, 40.0)),
    ("Between them: only the vertical tip term loses its radiation damping.", (25.0, 20.0, 40.0)),
    (None, (4.0, 0.0, 0.0)),
]


def single_pile_fixture_block():
    b = Block("single_pile_fixture", IMPEDANCE_TEST, 2)
    for field in ("unitWeight", "poissonRatio"):
        b.line("  body.%s = %s;" % (field, b.exact(PILE[field])))
    b.line("  body.youngsModulus = %s;" % b.exact(PILE["youngsModulus"], "3.0e7"))
    for field in ("rigidityCoefficient", "staticLoad", "materialDamping"):
        b.line("  body.%s = %s;" % (field, b.exact(PILE[field])))
    for name, values in (("h", PILE_THICKNESS), ("r", PILE_RADII), ("area", PILE["area"]),
                         ("inertia", PILE_INERTIAS), ("torsion", PILE["torsionConst"])):
        b.line("  const double %s[] = {%s};" % (name, ", ".join(b.exact(v) for v in values)))
    return b


def single_pile_below_block():
    b = Block("single_pile_below", IMPEDANCE_TEST, 2)
    for field in ("belowVs", "belowUnitWeight", "belowPoisson", "belowDamping"):
        b.line("  soil.%s = %s;" % (field, b.exact(BELOW[field])))
    return b


def single_pile_block():
    b = Block("single_pile", IMPEDANCE_TEST, 6)
    for comment, (omega, cut_h, cut_v) in PILE_CASES:
        if comment:
            _comment(b, comment)
        soil = dict(BELOW, thickness=PILE_THICKNESS, cutoffHorizontal=cut_h, cutoffVertical=cut_v)
        results = single_pile_head_impedances(PILE, soil, GRAVITY, PILE_RADII, PILE_INERTIAS, omega)
        b.line("      {" + b.exact(omega) + ", " + b.exact(cut_h) + ", " + b.exact(cut_v) + ",")
        _complex_list(b, [complex(k, c) for k, c in results], 1e-9)
    return b


# Arguments of the Bessel functions pinned with the method's values (ten
# significant digits).
ALGORITHM_POINTS = [0.5j, 0.01 + 0.5j, 0.1 + 0.05j, 1.0 + 1.0j, 2.0 + 0j, 9.5 + 0j, 12.0 + 3.0j, 20.0 + 5.0j]


def bessel_algorithm_block():
    b = Block("bessel_method", BESSEL_TEST, 6)
    for z in ALGORITHM_POINTS:
        b.line("      {{" + b.exact(z.real) + ", " + b.exact(z.imag) + "}, {"
               + b.complex_parts(bessel.algorithm_k(z, 0), 1e-9, digits=10) + "}, {"
               + b.complex_parts(bessel.algorithm_k(z, 1), 1e-9, digits=10) + "}},")
    return b


# The layer reactions pass x = i b / sqrt(1 + i D) and eta x, eta the ratio of
# the shear to the dilatational wave velocity: b from a small fraction of the
# floor of the dimensionless frequency to far above the series cut-off, D the
# soil's loss factor up to 0.3.
ENVELOPE_B = (0.01, 0.05, 0.2, 0.5, 1.0, 2.0, 3.0, 5.0, 7.0, 8.5, 9.0, 9.2, 10.0, 12.0, 16.0, 25.0, 40.0)
ENVELOPE_D = (0.0, 0.05, 0.1, 0.2, 0.3)


def envelope_points():
    return [(b, d, 1j * b / cmath.sqrt(1.0 + 1j * d)) for d in ENVELOPE_D for b in ENVELOPE_B]


def bessel_envelope_block():
    b = Block("bessel_true", BESSEL_TEST, 6)
    for bb, d, z in envelope_points():
        if bb == ENVELOPE_B[0]:
            _comment(b, "D = %s" % d)
        b.line("      {{" + b.complex_parts(z, 0.0, "exact") + "},")
        b.line("       {" + b.complex_parts(bessel.true_k(z, 0), 1e-14, "modulus") + "}, {"
               + b.complex_parts(bessel.true_k(z, 1), 1e-14, "modulus") + "}},")
    return b


BLOCKS = [disc_block, stratum_block, dynamic_block, static_vertical_block, static_lateral_block,
          single_pile_fixture_block, single_pile_below_block, single_pile_block, bessel_algorithm_block,
          bessel_envelope_block]

_NUMBER = re.compile(r"(?<![\w.])[-+]?(?:\d+\.\d*|\.\d+|\d+)(?:[eE][-+]?\d+)?(?![\w.])")


def _numbers(text):
    values = []
    for line in text.split("\n"):
        line = line.split("//", 1)[0]
        values.extend(float(m.group(0)) for m in _NUMBER.finditer(line))
    return values


def _markers(name):
    return ("// begin generated: %s (%s)" % (name, SCRIPT), "// end generated: %s" % name)


def _locate(content, block):
    """(start, end) of the lines between the markers of block in content."""
    begin, end = _markers(block.name)
    i = content.find(begin)
    j = content.find(end + "\n", i)
    if i < 0 or j < 0:
        return None
    start = content.index("\n", i) + 1
    stop = content.rfind("\n", 0, j) + 1
    return start, stop


def check(block, content):
    """Messages for every pinned value that differs from the generated one."""
    where = _locate(content, block)
    if where is None:
        return ["%s: markers of table '%s' not found" % (block.path, block.name)]
    pinned = _numbers(content[where[0]:where[1]])
    if len(pinned) != len(block.tokens):
        return ["%s: table '%s' holds %d numbers, the generator writes %d"
                % (block.path, block.name, len(pinned), len(block.tokens))]
    problems = []
    k = 0
    while k < len(pinned):
        value, kind, tolerance = block.tokens[k]
        if kind == "modulus":
            got = complex(pinned[k], pinned[k + 1])
            want = complex(value, block.tokens[k + 1][0])
            if abs(got - want) > tolerance * abs(got):
                problems.append("%s: table '%s', values %d-%d: pinned %r, generated %r (relative %.3g, tolerance %g)"
                                % (block.path, block.name, k, k + 1, got, want, abs(got - want) / abs(got),
                                   tolerance))
            k += 2
            continue
        got = pinned[k]
        bad = got != value if kind == "exact" else abs(got - value) > tolerance * abs(got)
        if bad:
            relative = abs(got - value) / abs(got) if got else math.inf
            problems.append("%s: table '%s', value %d: pinned %r, generated %r (relative %.3g, tolerance %g)"
                            % (block.path, block.name, k, got, value, relative, tolerance))
        k += 1
    return problems


def envelope_report():
    """The relative error of the method against the true functions over the grid."""
    regions = [("|z| <= 3", lambda r: r <= 3.0), ("3 < |z| <= 9", lambda r: 3.0 < r <= 9.0),
               ("|z| > 9", lambda r: r > 9.0)]
    worst = {name: (0.0, None) for name, _ in regions}
    for bb, d, z in envelope_points():
        for order in (0, 1):
            err = abs(bessel.algorithm_k(z, order) - bessel.true_k(z, order)) / abs(bessel.true_k(z, order))
            for name, inside in regions:
                if inside(abs(z)) and err > worst[name][0]:
                    worst[name] = (err, "K%d at b = %s, D = %s, z = %r" % (order, bb, d, z))
    for name, _ in regions:
        print("%-14s worst relative error %.3g (%s)" % (name, worst[name][0], worst[name][1]))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    mode = parser.add_mutually_exclusive_group()
    mode.add_argument("--check", action="store_true", help="compare the pinned values with the generated ones")
    mode.add_argument("--write", action="store_true", help="rewrite the tables of the test files in place")
    mode.add_argument("--envelope", action="store_true", help="print the accuracy envelope of the Bessel method")
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."),
                        help="source tree (default: the one holding this script)")
    args = parser.parse_args()

    if args.envelope:
        envelope_report()
        return 0
    blocks = [make() for make in BLOCKS]
    if not args.check and not args.write:
        for block in blocks:
            begin, end = _markers(block.name)
            print(" " * block.indent + begin)
            sys.stdout.write(block.text())
            print(" " * block.indent + end)
        return 0

    problems = []
    for path in sorted({block.path for block in blocks}):
        full = os.path.join(args.root, path)
        with open(full, encoding="utf-8") as f:
            content = f.read()
        for block in (b for b in blocks if b.path == path):
            if args.check:
                problems.extend(check(block, content))
                continue
            where = _locate(content, block)
            if where is None:
                problems.append("%s: markers of table '%s' not found" % (path, block.name))
                continue
            content = content[:where[0]] + block.text() + content[where[1]:]
        if args.write:
            with open(full, "w", encoding="utf-8") as f:
                f.write(content)
    for message in problems:
        print(message)
    if args.check and not problems:
        print("every pinned value agrees with the generator (%d tables)" % len(blocks))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
