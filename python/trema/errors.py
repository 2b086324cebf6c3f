"""Diagnostics of a run and the exceptions raised when a run fails."""

from dataclasses import dataclass
from typing import Any, Mapping, Optional, Sequence, Tuple

# What the host's exit statuses mean.
EXIT_MEANINGS = {
    0: "analysis completed",
    1: "input refused or analysis refused the data",
    2: "host failure (deck missing, engine not loadable, bad options)",
    3: "analysis completed but a limit check failed",
}


def exit_meaning(status: int) -> str:
    """A few words on an exit status of the host (negative: killed by a signal)."""
    if status < 0:
        return f"host killed by signal {-status}"
    return EXIT_MEANINGS.get(status, "unexpected exit status")


@dataclass(frozen=True)
class Diagnostic:
    """One diagnostic of a run, as the host lists it in results.json."""

    severity: str = "error"
    message: str = ""
    line: Optional[int] = None
    column: Optional[int] = None
    item: Optional[str] = None
    hint: Optional[str] = None

    @classmethod
    def from_json(cls, entry: Mapping[str, Any]) -> "Diagnostic":
        def opt_int(value):
            return None if value is None else int(value)

        return cls(
            severity=str(entry.get("severity", "error")),
            message=str(entry.get("message", "")),
            line=opt_int(entry.get("line")),
            column=opt_int(entry.get("column")),
            item=entry.get("item"),
            hint=entry.get("hint"),
        )

    def __str__(self) -> str:
        where = ""
        if self.line is not None:
            where = f"line {self.line}"
            if self.column is not None:
                where += f", column {self.column}"
            where += ": "
        text = f"{self.severity}: {where}{self.message}"
        if self.item:
            text += f" [{self.item}]"
        if self.hint:
            text += f" ({self.hint})"
        return text


class TremaError(RuntimeError):
    """A run that did not give results: carries the host's exit status, the
    outcome word, the diagnostics and the end of the host's error output."""

    def __init__(
        self,
        message: str,
        *,
        exit_status: Optional[int] = None,
        outcome: Optional[str] = None,
        diagnostics: Sequence[Diagnostic] = (),
        stderr: str = "",
        deck: Optional[str] = None,
    ):
        super().__init__(message)
        self.message = message
        self.exit_status = exit_status
        self.outcome = outcome
        self.diagnostics: Tuple[Diagnostic, ...] = tuple(diagnostics)
        self.stderr = stderr
        self.deck = deck

    def __reduce__(self):
        # Crosses process boundaries (process pool, Dask workers) whole.
        return (
            _rebuild_error,
            (type(self), self.message, self.exit_status, self.outcome, self.diagnostics, self.stderr, self.deck),
        )

    def __str__(self) -> str:
        lines = [self.message]
        lines += [f"  {d}" for d in self.diagnostics]
        return "\n".join(lines)


def _rebuild_error(cls, message, exit_status, outcome, diagnostics, stderr, deck):
    return cls(message, exit_status=exit_status, outcome=outcome, diagnostics=diagnostics, stderr=stderr, deck=deck)


class StudyError(TremaError):
    """Some cases of a study failed. Every case was run to its end:
    ``results`` holds, in the order of the cases, a Result or the TremaError
    of that case; ``failures`` maps the index of each failed case to its
    error. The exit status and diagnostics are those of the first failure."""

    def __init__(self, results, failures):
        self.results = list(results)
        self.failures = dict(failures)
        first = self.failures[min(self.failures)]
        indices = ", ".join(str(i) for i in sorted(self.failures))
        super().__init__(
            f"{len(self.failures)} of {len(self.results)} study cases failed (cases {indices}); "
            f"first: {first.message}",
            exit_status=first.exit_status,
            outcome=first.outcome,
            diagnostics=first.diagnostics,
            stderr=first.stderr,
            deck=first.deck,
        )

    def __reduce__(self):
        return (StudyError, (self.results, self.failures))
