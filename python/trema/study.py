"""Many runs: a local process pool, or the workers of a Dask client."""

import os
from concurrent.futures import ProcessPoolExecutor
from pathlib import Path
from typing import Any, Dict, List, Mapping, Optional, Sequence, Union

from .errors import StudyError, TremaError
from .host import host_arguments
from .results import Result
from .runner import read_deck, run_deck_text

_RUN_KEYS = {"deck", "soil_modulus_factor", "soil_damping_factor", "points", "workdir", "host", "timeout"}


def _prepare(index: int, case: Mapping[str, Any], decks: Dict[str, bytes]) -> Dict[str, Any]:
    """The task of one case: the deck travels as its bytes (a worker needs
    no access to the deck's folder); factors and points are checked here so
    that a mistake in a case stops the study before anything runs."""
    if not isinstance(case, Mapping):
        raise TypeError(f"study case {index} must be a dict of keyword arguments for trema.run, not {case!r}")
    unknown = set(case) - _RUN_KEYS
    if unknown:
        raise TypeError(f"study case {index}: unknown keys {sorted(unknown)} (allowed: {sorted(_RUN_KEYS)})")
    if "deck" not in case:
        raise TypeError(f"study case {index} has no 'deck'")
    deck = str(case["deck"])
    try:
        host_arguments(
            "trema", "deck.dat", "run",
            soil_modulus_factor=case.get("soil_modulus_factor", 1.0),
            soil_damping_factor=case.get("soil_damping_factor", 1.0),
            points=case.get("points"),
        )
    except ValueError as error:
        raise ValueError(f"study case {index}: {error}") from None
    if deck not in decks:
        decks[deck] = read_deck(deck)
    task = {k: v for k, v in case.items() if k != "deck"}
    task["deck_name"] = Path(deck).name
    task["deck_text"] = decks[deck]
    return task


def _run_task(task: Dict[str, Any]) -> Union[Result, TremaError]:
    """Runs one task; a failed run comes back as its error (a value), so
    that it never stops the other tasks."""
    try:
        return run_deck_text(**task)
    except TremaError as error:
        return error


def study(
    cases: Sequence[Mapping[str, Any]],
    client=None,
    *,
    errors: str = "raise",
    max_workers: Optional[int] = None,
) -> List[Any]:
    """Runs every case (a dict of keyword arguments for trema.run, "deck"
    included) and returns their Results in the order of the cases.

    client None: a local process pool of max_workers processes (default:
    the number of processors; 1 runs the cases one after the other in this
    process). Otherwise a dask.distributed Client: every case is one task on
    its workers, in a private folder of the worker, returning arrays. The
    workers need the trema host (TREMA_HOST or PATH on each worker).

    Every case runs to its end even when others fail. errors="raise" then
    raises StudyError when any case failed (its .results and .failures hold
    everything); errors="return" puts the TremaError of a failed case in its
    place of the returned list."""
    if errors not in ("raise", "return"):
        raise ValueError(f"errors must be 'raise' or 'return', not {errors!r}")
    decks: Dict[str, bytes] = {}
    tasks = [_prepare(i, case, decks) for i, case in enumerate(cases)]
    if not tasks:
        return []
    if client is not None:
        futures = client.map(_run_task, tasks, pure=False)
        outcomes = client.gather(futures)
    else:
        workers = max_workers if max_workers is not None else (os.cpu_count() or 1)
        if workers < 1:
            raise ValueError(f"max_workers must be at least 1, not {max_workers}")
        workers = min(workers, len(tasks))
        if workers == 1:
            outcomes = [_run_task(task) for task in tasks]
        else:
            with ProcessPoolExecutor(max_workers=workers) as pool:
                outcomes = list(pool.map(_run_task, tasks))
    failures = {i: o for i, o in enumerate(outcomes) if isinstance(o, TremaError)}
    if failures and errors == "raise":
        raise StudyError(outcomes, failures)
    return list(outcomes)
