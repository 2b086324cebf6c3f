#!/usr/bin/python3
"""Benchmark (not a test): runs per second of trema.study on this machine,
with one worker and with all local workers, on the local process pool and on
a Dask LocalCluster.

    PYTHONPATH=python TREMA_HOST=build/trema /usr/bin/python3 python/bench_study.py [DECK] [--runs N]
"""

import argparse
import os
import sys
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))

import trema  # noqa: E402


def timed(cases, **kwargs):
    start = time.perf_counter()
    trema.study(cases, **kwargs)
    return len(cases) / (time.perf_counter() - start)


def main():
    parser = argparse.ArgumentParser(description="runs per second of trema.study")
    parser.add_argument("deck", nargs="?", default=str(HERE.parent / "examples" / "compressor_halfspace.dat"))
    parser.add_argument("--runs", type=int, default=48)
    parser.add_argument("--no-dask", action="store_true", help="only the local process pool")
    args = parser.parse_args()
    if not trema.host_supports_results():
        sys.exit("bench_study: the trema host in use does not publish results.json")
    cases = [{"deck": args.deck, "soil_modulus_factor": 0.5 + i / args.runs} for i in range(args.runs)]
    cpus = os.cpu_count() or 1
    print(f"{args.runs} runs of {Path(args.deck).name}, {cpus} processors")
    for workers in sorted({1, cpus}):
        print(f"  process pool, {workers:3d} worker(s): {timed(cases, max_workers=workers):8.2f} runs/s")
    if args.no_dask:
        return
    from distributed import Client, LocalCluster

    for workers in sorted({1, cpus}):
        with LocalCluster(n_workers=workers, threads_per_worker=1, processes=True, dashboard_address=None) as cluster:
            with Client(cluster) as client:
                print(f"  Dask LocalCluster, {workers:3d} worker(s): {timed(cases, client=client):8.2f} runs/s")


if __name__ == "__main__":
    main()
