"""One run of a deck through the host, in a private temporary folder."""

import os
import shutil
import subprocess
import tempfile
from pathlib import Path
from typing import Any, Mapping, Optional, Union

from .errors import Diagnostic, TremaError, exit_meaning
from .host import PointSpec, find_host, host_arguments, loads_toml
from .results import PILE_FORCES_FILE, Result, parse_pile_forces_csv, parse_results

RESULTS_FILE = "results.json"
# Exit statuses after which the analysis ran and its results are complete
# (3: a limit check failed, which the results list).
_COMPLETED = (0, 3)


def _stderr_diagnostics(stderr: str):
    return tuple(Diagnostic(severity="error", message=line.strip()) for line in stderr.splitlines() if line.strip())


def run_deck_text(
    deck_name: str,
    deck_text: bytes,
    *,
    soil_modulus_factor: float = 1.0,
    soil_damping_factor: float = 1.0,
    points: Optional[PointSpec] = None,
    loads: Optional[Mapping[str, Any]] = None,
    workdir: Optional[Union[str, os.PathLike]] = None,
    host: Optional[Union[str, os.PathLike]] = None,
    timeout: Optional[float] = None,
) -> Result:
    """Runs a deck given as its file name and bytes (see run)."""
    name = Path(deck_name).name or "deck.dat"
    # Factors and points are checked before anything runs or is looked for.
    host_arguments("trema", name, "run", soil_modulus_factor=soil_modulus_factor,
                   soil_damping_factor=soil_damping_factor, points=points)
    loads_text = None if loads is None else loads_toml(loads)
    host_path = find_host(host)
    if workdir is not None:
        Path(workdir).mkdir(parents=True, exist_ok=True)
    folder = Path(tempfile.mkdtemp(prefix="trema-", dir=None if workdir is None else str(workdir)))
    try:
        deck = folder / name
        deck.write_bytes(deck_text)
        # The run folder beside the deck, under a name the deck does not take.
        run_folder = folder / ("run" if name != "run" else "run-folder")
        loads_file = None
        if loads_text is not None:
            loads_file = folder / ("loads.toml" if name != "loads.toml" else "machine-loads.toml")
            loads_file.write_text(loads_text, encoding="utf-8")
        args = host_arguments(
            host_path,
            name,
            run_folder,
            soil_modulus_factor=soil_modulus_factor,
            soil_damping_factor=soil_damping_factor,
            points=points,
            csv=folder / "csv",
            loads=None if loads_file is None else loads_file.name,
        )
        try:
            done = subprocess.run(
                args, cwd=folder, stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=timeout
            )
        except subprocess.TimeoutExpired:
            raise TremaError(f"{name}: the run took longer than {timeout} s and was stopped", deck=name) from None
        except OSError as error:
            raise TremaError(f"{name}: the host {host_path} could not be started: {error}", exit_status=2,
                             deck=name) from None
        status = done.returncode
        results_path = run_folder / RESULTS_FILE
        result = None
        if results_path.is_file():
            try:
                result = parse_results(results_path.read_text(encoding="utf-8"),
                                       folder=None if workdir is None else str(folder))
                forces_path = folder / "csv" / PILE_FORCES_FILE
                if forces_path.is_file():
                    result.pile_positions, result.pile_forces = parse_pile_forces_csv(
                        forces_path.read_text(encoding="utf-8"), result.load_type)
            except (ValueError, KeyError, TypeError) as error:
                raise TremaError(f"{name}: {RESULTS_FILE} of the run cannot be read: {error}", exit_status=status,
                                 stderr=done.stderr, deck=name) from None
        if status in _COMPLETED and result is not None:
            result.exit_status = status
            return result
        if result is None and status in _COMPLETED:
            raise TremaError(
                f"{name}: the host wrote no {RESULTS_FILE} (a host without results.json support?)",
                exit_status=status, stderr=done.stderr, deck=name,
            )
        diagnostics = result.diagnostics if result is not None and result.diagnostics else _stderr_diagnostics(
            done.stderr)
        outcome = result.outcome if result is not None else None
        raise TremaError(
            f"{name}: trema exited with status {status} ({exit_meaning(status)})"
            + (f", outcome {outcome}" if outcome else ""),
            exit_status=status, outcome=outcome, diagnostics=diagnostics, stderr=done.stderr, deck=name,
        )
    finally:
        if workdir is None:
            shutil.rmtree(folder, ignore_errors=True)


def read_deck(deck: Union[str, os.PathLike]) -> bytes:
    """The bytes of a deck file; TremaError (exit status 2) when unreadable."""
    try:
        return Path(deck).read_bytes()
    except OSError as error:
        raise TremaError(f"deck {deck} cannot be read: {error.strerror or error}", exit_status=2,
                         deck=str(deck)) from None


def run(
    deck: Union[str, os.PathLike],
    *,
    soil_modulus_factor: float = 1.0,
    soil_damping_factor: float = 1.0,
    points: Optional[PointSpec] = None,
    loads: Optional[Mapping[str, Any]] = None,
    workdir: Optional[Union[str, os.PathLike]] = None,
    host: Optional[Union[str, os.PathLike]] = None,
    timeout: Optional[float] = None,
) -> Result:
    """Runs the deck file `deck` once and returns its Result.

    soil_modulus_factor scales every soil shear modulus (Vs by its square
    root), soil_damping_factor every soil damping ratio. points: named points
    whose motion is wanted, {"name": (x, y, z)} or [("name", (x, y, z))].
    loads: the machines' load cases as a dict of the loads file's shape
    (docs/loads.md), written to a TOML file for the host (--loads); the
    result is in Result.load_cases. A run whose load cases fail (zone C or
    D, a check, a component not evaluated) ends with status 3 and still
    returns its Result.
    The run happens in a private temporary folder, removed afterwards; with
    `workdir` the folder is made inside workdir and kept (Result.folder).
    host: the trema executable (default: see find_host). timeout: seconds.

    Raises TremaError (exit_status, outcome, diagnostics, stderr) when the
    run gives no results, ValueError for a factor or point the host cannot
    take."""
    return run_deck_text(
        str(deck),
        read_deck(deck),
        soil_modulus_factor=soil_modulus_factor,
        soil_damping_factor=soil_damping_factor,
        points=points,
        loads=loads,
        workdir=workdir,
        host=host,
        timeout=timeout,
    )
