#!/usr/bin/python3
"""A stand-in for the trema host, for tests of the package's own logic.

Takes the host's command line (--out DIR --quiet [--soil-modulus-factor F]
[--soil-damping-factor D] [--point NAME=x,y,z]... DECK). The deck's first
line says what to do: "FAKE <fixture> <exit status> [error text]". It
publishes the fixture as DIR/results.json, its stiffness multiplied by the
modulus factor, its provenance holding the command line and the working
folder; the error text goes to stderr. "FAKE none <status>" publishes
nothing; "FAKE kill-worker <status>" kills the process that started it (a
study's worker)."""

import json
import os
import signal
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent


def main(argv):
    if "--help" in argv:
        print("Usage: trema [OPTIONS] DECK\n  --soil-modulus-factor F\n  --soil-damping-factor F\n  --point NAME=x,y,z")
        return 0
    out = None
    modulus = 1.0
    damping = 1.0
    points = []
    deck = None
    i = 0
    while i < len(argv):
        arg = argv[i]
        if arg == "--out":
            out = argv[i + 1]
            i += 1
        elif arg == "--soil-modulus-factor":
            modulus = float(argv[i + 1])
            i += 1
        elif arg == "--soil-damping-factor":
            damping = float(argv[i + 1])
            i += 1
        elif arg == "--point":
            points.append(argv[i + 1])
            i += 1
        elif arg == "--quiet":
            pass
        elif arg == "--csv" or arg == "--loads":
            i += 1
        elif arg == "--":
            # As the host: the options end, the next word is the deck.
            deck = argv[i + 1] if i + 1 < len(argv) else None
            break
        elif arg.startswith("-"):
            print(f"trema: unknown option {arg}", file=sys.stderr)
            return 2
        else:
            deck = arg
        i += 1
    if deck is None or out is None:
        print("trema: no deck or no run folder", file=sys.stderr)
        return 2
    try:
        words = Path(deck).read_text().splitlines()[0].split(None, 3)
    except OSError as error:
        print(f"trema: cannot read the deck {deck}: {error}", file=sys.stderr)
        return 2
    _, fixture, status = words[:3]
    if fixture == "kill-worker":
        # The process that started this host (a worker of a study) dies.
        os.kill(os.getppid(), signal.SIGKILL)
        return 137
    if len(words) > 3:
        print(words[3], file=sys.stderr)
    if fixture != "none":
        data = json.loads((HERE / "data" / fixture).read_text())
        for frequency in data["frequencies"]:
            frequency["stiffness"] = [[[re * modulus, im * modulus] for re, im in row] for row in frequency["stiffness"]]
        data["provenance"] = {"options": {"argv": argv, "cwd": os.getcwd(), "points": points},
                              "soilModulusFactor": modulus, "soilDampingFactor": damping}
        Path(out).mkdir(parents=True, exist_ok=True)
        Path(out, "results.json").write_text(json.dumps(data))
    return int(status)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
