"""Finding the ``trema`` host and building its command line."""

import math
import os
import shutil
import subprocess
import sysconfig
from pathlib import Path
from typing import Any, Iterable, List, Mapping, Optional, Sequence, Tuple, Union

from .errors import TremaError

HOST_NAME = "trema"
_PACKAGE_DIR = Path(__file__).resolve().parent

PointSpec = Union[Mapping[str, Sequence[float]], Iterable[Tuple[str, Sequence[float]]]]


def _executable(path: Path) -> bool:
    return path.is_file() and os.access(path, os.X_OK)


def host_candidates() -> List[Path]:
    """Where the host is looked for after TREMA_HOST, in order: beside this
    package's install (its own bin folder, the scripts folder of the Python
    environment), the build folder of a source checkout, then PATH."""
    candidates = [
        _PACKAGE_DIR / "bin" / HOST_NAME,
        Path(sysconfig.get_path("scripts")) / HOST_NAME,
        _PACKAGE_DIR.parent.parent / "build" / HOST_NAME,
    ]
    on_path = shutil.which(HOST_NAME)
    if on_path:
        candidates.append(Path(on_path))
    return candidates


def find_host(host: Optional[Union[str, os.PathLike]] = None) -> Path:
    """The host executable: `host` when given, else TREMA_HOST, else the first
    of host_candidates(). Raises TremaError (exit status 2) when none is
    usable."""
    if host is None:
        host = os.environ.get("TREMA_HOST") or None
        origin = "TREMA_HOST"
    else:
        origin = "host argument"
    if host is not None:
        path = Path(host).expanduser()
        if not _executable(path):
            raise TremaError(f"the trema host named by the {origin} is not an executable file: {path}", exit_status=2)
        return path.resolve()
    for path in host_candidates():
        if _executable(path):
            return path.resolve()
    raise TremaError(
        "no trema host found: set TREMA_HOST to the trema executable, or put it on PATH", exit_status=2
    )


def host_supports_results(host: Optional[Union[str, os.PathLike]] = None) -> bool:
    """True when the host publishes results.json and takes the soil-factor
    and point options: its --help mentions both --soil-modulus-factor and
    --point (a host with the soil factors but without --point publishes no
    results.json yet)."""
    try:
        path = find_host(host)
        done = subprocess.run([str(path), "--help"], capture_output=True, text=True, timeout=60)
    except (TremaError, OSError, subprocess.SubprocessError):
        return False
    text = done.stdout + done.stderr
    return "--soil-modulus-factor" in text and "--point" in text


# Words the host reads as a subcommand where a deck is expected.
_SUBCOMMANDS = ("check", "mass")


def _factor(name: str, value, *, zero_allowed: bool) -> float:
    try:
        number = float(value)
    except (TypeError, ValueError):
        raise ValueError(f"{name} must be a number, not {value!r}") from None
    if not math.isfinite(number) or number < 0.0 or (number == 0.0 and not zero_allowed):
        bound = "zero or more" if zero_allowed else "more than zero"
        raise ValueError(f"{name} must be a finite number {bound}, not {value!r}")
    return number


def normalise_points(points: Optional[PointSpec]) -> List[Tuple[str, Tuple[float, float, float]]]:
    """Points as (name, (x, y, z)) pairs, from a mapping or a sequence of
    pairs. A name is non-empty, without '=', ',' or white space (it travels
    as one command-line word NAME=x,y,z); names are unique."""
    if points is None:
        return []
    items = list(points.items()) if isinstance(points, Mapping) else list(points)
    pairs = []
    seen = set()
    for item in items:
        try:
            name, position = item
        except (TypeError, ValueError):
            raise ValueError(f"a point is a (name, (x, y, z)) pair, not {item!r}") from None
        name = str(name)
        # The host's own rule (no commas, quotes or control characters), and
        # no '=' or white space, so that NAME=x,y,z stays one word.
        if (not name or any(c in name for c in "=,\"") or any(c.isspace() for c in name)
                or any(ord(c) < 0x20 or ord(c) == 0x7F for c in name)):
            raise ValueError(f"point name {name!r} must be non-empty, without '=', ',', '\"', white space "
                             "or control characters")
        if name in seen:
            raise ValueError(f"point name {name!r} is given twice")
        seen.add(name)
        try:
            xyz = tuple(float(c) for c in position)
        except (TypeError, ValueError):
            raise ValueError(f"point {name!r}: the position must be three numbers, not {position!r}") from None
        if len(xyz) != 3 or not all(math.isfinite(c) for c in xyz):
            raise ValueError(f"point {name!r}: the position must be three finite numbers, not {position!r}")
        pairs.append((name, xyz))
    return pairs


def host_arguments(
    host: Union[str, os.PathLike],
    deck: Union[str, os.PathLike],
    run_folder: Union[str, os.PathLike],
    *,
    soil_modulus_factor: float = 1.0,
    soil_damping_factor: float = 1.0,
    points: Optional[PointSpec] = None,
    csv: Optional[Union[str, os.PathLike]] = None,
    loads: Optional[Union[str, os.PathLike]] = None,
) -> List[str]:
    """The command line of one run: the host, its run folder, quiet output,
    the soil factors that differ from 1, one --point per point, the CSV
    folder when one is given (--csv, for the pile forces), the deck.
    Numbers are written with repr() so that they reach the host exactly.
    Raises ValueError for a factor or a point the host could not take."""
    modulus = _factor("soil_modulus_factor", soil_modulus_factor, zero_allowed=False)
    damping = _factor("soil_damping_factor", soil_damping_factor, zero_allowed=True)
    args = [str(host), "--out", str(run_folder), "--quiet"]
    if modulus != 1.0:
        args += ["--soil-modulus-factor", repr(modulus)]
    if damping != 1.0:
        args += ["--soil-damping-factor", repr(damping)]
    for name, (x, y, z) in normalise_points(points):
        args += ["--point", f"{name}={x!r},{y!r},{z!r}"]
    if csv is not None:
        args += ["--csv", str(csv)]
    if loads is not None:
        args += ["--loads", str(loads)]
    # The host ends its options at "--": a deck whose name starts with '-' or
    # is one of the host's subcommands ("check", "mass") follows one, so that
    # it is read as the deck.
    deck_arg = str(deck)
    if deck_arg.startswith("-") or deck_arg in _SUBCOMMANDS:
        args.append("--")
    args.append(deck_arg)
    return args


def _toml_value(value: Any, where: str) -> str:
    if isinstance(value, bool):
        return "true" if value else "false"
    if isinstance(value, (int, float)) and not isinstance(value, bool):
        number = float(value)
        if not math.isfinite(number):
            raise ValueError(f"loads: {where} must be a finite number, not {value!r}")
        return repr(int(value)) if isinstance(value, int) else repr(number)
    if isinstance(value, str):
        escaped = value.replace("\\", "\\\\").replace('"', '\\"')
        if any(ord(c) < 0x20 or ord(c) == 0x7F for c in escaped):
            raise ValueError(f"loads: {where} holds a control character")
        return f'"{escaped}"'
    if isinstance(value, (list, tuple)) and not any(isinstance(v, Mapping) for v in value):
        return "[" + ", ".join(_toml_value(v, where) for v in value) + "]"
    raise ValueError(f"loads: {where} cannot be written to the loads file ({type(value).__name__})")


def _toml_key(key: Any) -> str:
    if not isinstance(key, str) or not key or not all(c.isalnum() or c in "_-" for c in key):
        raise ValueError(f"loads: key {key!r} must be a bare word (letters, digits, '_' or '-')")
    return key


def loads_toml(loads: Mapping[str, Any]) -> str:
    """The loads file (TOML) for a dict of the same shape: top-level keys
    (group, support, combine), "machine" a list of dicts, each with its keys
    and "harmonic"/"unbalance" lists of dicts (see docs/loads.md). Raises
    ValueError for a value TOML cannot hold as the host reads it."""
    if not isinstance(loads, Mapping):
        raise ValueError("loads must be a dict (see docs/loads.md)")
    lines: List[str] = []

    def scalars(table: Mapping[str, Any], path: str) -> None:
        for key, value in table.items():
            name = _toml_key(key)
            if isinstance(value, (list, tuple)) and value and all(isinstance(v, Mapping) for v in value):
                continue
            if isinstance(value, Mapping):
                raise ValueError(f"loads: {path}{name} must be a value or a list of tables")
            lines.append(f"{name} = {_toml_value(value, path + name)}")

    def nested(table: Mapping[str, Any], path: str) -> None:
        for key, value in table.items():
            if isinstance(value, (list, tuple)) and value and all(isinstance(v, Mapping) for v in value):
                for entry in value:
                    lines.append("")
                    lines.append(f"[[{path}{_toml_key(key)}]]")
                    scalars(entry, f"{path}{key}.")
                    nested(entry, f"{path}{key}.")

    scalars(loads, "")
    nested(loads, "")
    return "\n".join(lines) + "\n"
