"""Reading and checking a deck without analysing it (``trema check``)."""

import json
import os
import shutil
import subprocess
import tempfile
from dataclasses import dataclass, field
from pathlib import Path
from typing import Any, Dict, Optional, Tuple, Union

from .errors import Diagnostic, TremaError, exit_meaning
from .host import find_host
from .runner import read_deck


@dataclass
class CheckResult:
    """What ``trema check`` says of a deck.

    diagnostics: the input diagnostics (errors and warnings, with deck line,
    column and hint); model: the engine's echo of the model read (a dict, as
    results.json's ``model``; None when the input was refused); outcome: the
    host's outcome text; exit_status: 0 read without a warning, 4 read with
    warnings, 1 refused (by the input or by the analysis's checks)."""

    diagnostics: Tuple[Diagnostic, ...] = ()
    model: Optional[Dict[str, Any]] = None
    outcome: str = ""
    exit_status: int = 0
    raw: Dict[str, Any] = field(default_factory=dict, repr=False)

    @property
    def ok(self) -> bool:
        """True when the deck was accepted (warnings allowed)."""
        return self.exit_status in (0, 4)

    @property
    def warnings(self) -> Tuple[Diagnostic, ...]:
        return tuple(d for d in self.diagnostics if d.severity == "warning")

    @property
    def errors(self) -> Tuple[Diagnostic, ...]:
        return tuple(d for d in self.diagnostics if d.severity == "error")


def _operating_speed_argument(operating_speed_hz: Optional[float]):
    if operating_speed_hz is None:
        return []
    value = float(operating_speed_hz)
    if not value > 0.0 or value != value or value == float("inf"):
        raise ValueError(f"operating_speed_hz must be a positive number, got {operating_speed_hz!r}")
    return ["--operating-speed", f"{value!r}hz"]


def check(
    deck: Union[str, os.PathLike],
    *,
    operating_speed_hz: Optional[float] = None,
    host: Optional[Union[str, os.PathLike]] = None,
    timeout: Optional[float] = None,
) -> CheckResult:
    """Reads and checks the deck file `deck` without analysing it.

    Returns a CheckResult with the diagnostics and the model echo; a deck the
    input or the analysis's checks refuse gives exit_status 1 and its errors
    (no exception). operating_speed_hz places the operating speed in the
    sweep (a sweep that does not reach it is warned). Raises TremaError when
    the host fails (deck unreadable, engine not loadable: exit status 2)."""
    text = read_deck(deck)
    name = Path(str(deck)).name or "deck.dat"
    host_path = find_host(host)
    folder = Path(tempfile.mkdtemp(prefix="trema-check-"))
    try:
        (folder / name).write_bytes(text)
        args = [str(host_path), "check", "--json", *_operating_speed_argument(operating_speed_hz), "--", name]
        try:
            done = subprocess.run(args, cwd=folder, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                  timeout=timeout)
        except subprocess.TimeoutExpired:
            raise TremaError(f"{name}: the check took longer than {timeout} s and was stopped", deck=name) from None
        except OSError as error:
            raise TremaError(f"{name}: the host {host_path} could not be started: {error}", exit_status=2,
                             deck=name) from None
        status = done.returncode
        try:
            document = json.loads(done.stdout) if done.stdout.strip() else None
        except ValueError:
            document = None
        if not isinstance(document, dict):
            raise TremaError(f"{name}: trema check exited with status {status} ({exit_meaning(status)})",
                             exit_status=status, stderr=done.stderr, deck=name)
        diagnostics = tuple(Diagnostic.from_json(d) for d in document.get("diagnostics", []))
        model = document.get("model")
        return CheckResult(diagnostics=diagnostics, model=model if isinstance(model, dict) else None,
                           outcome=str(document.get("outcome", "")), exit_status=status, raw=document)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
