"""Many runs: a local process pool, or the workers of a Dask client."""

import os
from concurrent.futures import ProcessPoolExecutor
from concurrent.futures.process import BrokenProcessPool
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


def _worker_died(task: Dict[str, Any], cause: BaseException) -> TremaError:
    """The failure of a case whose worker process died while running it."""
    name = task.get("deck_name", "deck")
    return TremaError(f"{name}: the worker process running this case died ({type(cause).__name__}: {cause})",
                      deck=name)


def _run_on_pool(tasks: List[Dict[str, Any]], workers: int) -> List[Any]:
    """Runs the tasks on a process pool. A worker that dies breaks the pool
    and every task still on it: each task left without an outcome then runs
    once more alone, in a pool of its own, so that only the case that kills
    its worker fails (with the cause) and every other result is kept."""
    outcomes: List[Any] = [None] * len(tasks)
    done = [False] * len(tasks)
    with ProcessPoolExecutor(max_workers=workers) as pool:
        futures = {pool.submit(_run_task, task): i for i, task in enumerate(tasks)}
        for future, i in futures.items():
            try:
                outcomes[i] = future.result()
                done[i] = True
            except BrokenProcessPool:
                pass
    for i, task in enumerate(tasks):
        if done[i]:
            continue
        with ProcessPoolExecutor(max_workers=1) as alone:
            try:
                outcomes[i] = alone.submit(_run_task, task).result()
            except BrokenProcessPool as error:
                outcomes[i] = _worker_died(task, error)
    return outcomes


def _run_on_dask(client, tasks: List[Dict[str, Any]]) -> List[Any]:
    """Runs the tasks on a Dask client. A task whose worker dies is retried
    by the scheduler up to its limit of allowed failures and then fails with
    KilledWorker; a task that fails so is run once more alone, and fails its
    case (with the cause) only when it fails again: the other cases' results
    are kept."""
    from distributed import wait

    futures = client.map(_run_task, tasks, pure=False)
    wait(futures)
    outcomes: List[Any] = [None] * len(tasks)
    for i, future in enumerate(futures):
        if future.status != "finished":
            # A worker that dies takes the tasks waiting on it down too: each
            # such task runs once more, alone on the cluster, and only one
            # that fails then fails its case.
            alone = client.submit(_run_task, tasks[i], pure=False)
            wait([alone])
            future = alone
        if future.status == "finished":
            outcomes[i] = future.result()
        else:
            try:
                cause = future.exception()
            except Exception as error:  # a cancelled future has no exception to give
                cause = error
            outcomes[i] = _worker_died(tasks[i], cause)
    return outcomes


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

    Every case runs to its end even when others fail; a case whose worker
    process dies (killed, out of memory) fails with that cause, and the
    other cases' results are kept. errors="raise" then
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
        outcomes = _run_on_dask(client, tasks)
    else:
        workers = max_workers if max_workers is not None else (os.cpu_count() or 1)
        if workers < 1:
            raise ValueError(f"max_workers must be at least 1, not {max_workers}")
        workers = min(workers, len(tasks))
        if workers == 1:
            outcomes = [_run_task(task) for task in tasks]
        else:
            outcomes = _run_on_pool(tasks, workers)
    failures = {i: o for i, o in enumerate(outcomes) if isinstance(o, TremaError)}
    if failures and errors == "raise":
        raise StudyError(outcomes, failures)
    return list(outcomes)
