#!/usr/bin/python3
"""Monte Carlo study of soil uncertainty for one foundation.

Samples soil shear moduli from a lognormal distribution (median 1, sigma_ln
0.4 by default: factors on every soil shear modulus of the deck), runs them
all with trema.study on a Dask cluster, and plots the distribution of the
first natural frequency and of the peak translational amplitude, with the
operating-speed band (+-20 % of the operating speed).

    PYTHONPATH=python TREMA_HOST=build/trema /usr/bin/python3 python/examples/monte_carlo.py

Runs on a LocalCluster of this machine by default; --scheduler tcp://host:8786
sends the same runs to an existing Dask cluster (its workers need the trema
host: TREMA_HOST or PATH on each worker).
"""

import argparse
import os
import sys
import time
from pathlib import Path

import numpy as np

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent))

import trema  # noqa: E402


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("deck", nargs="?", default=str(HERE.parent.parent / "examples" / "compressor_halfspace.dat"))
    parser.add_argument("--samples", type=int, default=200)
    parser.add_argument("--sigma-ln", type=float, default=0.4, help="standard deviation of ln(G factor)")
    parser.add_argument("--seed", type=int, default=2026)
    parser.add_argument("--operating-hz", type=float,
                        help="operating speed in Hz (default: the deck's own, else 12 Hz)")
    parser.add_argument("--workers", type=int, default=os.cpu_count() or 1, help="LocalCluster worker processes")
    parser.add_argument("--scheduler", help="address of an existing Dask scheduler (instead of a LocalCluster)")
    parser.add_argument("--output", default="monte_carlo.png")
    args = parser.parse_args()

    if not trema.host_supports_results():
        sys.exit("monte_carlo: the trema host in use does not publish results.json; build a newer host "
                 "or set TREMA_HOST")

    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    from matplotlib.ticker import MaxNLocator
    from distributed import Client, LocalCluster

    rng = np.random.default_rng(args.seed)
    factors = np.exp(args.sigma_ln * rng.standard_normal(args.samples))
    cases = [{"deck": args.deck, "soil_modulus_factor": float(f)} for f in factors]

    if args.scheduler:
        client, cluster = Client(args.scheduler), None
    else:
        cluster = LocalCluster(n_workers=args.workers, threads_per_worker=1, processes=True, dashboard_address=None)
        client = Client(cluster)
    try:
        start = time.perf_counter()
        outcomes = trema.study(cases, client=client, errors="return")
        elapsed = time.perf_counter() - start
    finally:
        client.close()
        if cluster is not None:
            cluster.close()

    failed = [(i, o) for i, o in enumerate(outcomes) if isinstance(o, trema.TremaError)]
    for i, error in failed:
        print(f"sample {i} (G factor {factors[i]:.3f}) failed: {error}", file=sys.stderr)
    ok = [(f, r) for f, r in zip(factors, outcomes) if not isinstance(r, trema.TremaError)]
    if not ok:
        sys.exit("monte_carlo: every run failed")
    first = np.array([r.natural_frequencies[0] if len(r.natural_frequencies) else np.nan for _, r in ok])
    peak = np.array([np.abs(r.response[:, :3]).max() if r.response is not None else np.nan for _, r in ok])
    print(f"{len(ok)} runs in {elapsed:.1f} s ({len(ok) / elapsed:.1f} runs/s); {len(failed)} failed")
    if args.operating_hz is None:
        # The deck's operating speed when its results carry one.
        deck_hz = ok[0][1].data.get("operatingHz")
        args.operating_hz = float(deck_hz) if deck_hz else 12.0
    length_unit = ok[0][1].data.get("lengthUnit") or "deck length unit"
    band = (0.8 * args.operating_hz, 1.2 * args.operating_hz)
    inside = np.mean((first >= band[0]) & (first <= band[1]))
    print(f"first natural frequency: median {np.nanmedian(first):.2f} Hz, 5-95 % "
          f"{np.nanpercentile(first, 5):.2f}-{np.nanpercentile(first, 95):.2f} Hz; "
          f"{100 * inside:.0f} % of samples within +-20 % of {args.operating_hz:g} Hz")

    fig, (ax1, ax2) = plt.subplots(1, 2, figsize=(11, 4.2))
    ax1.hist(first[np.isfinite(first)], bins=30, color="#4477aa")
    ax1.axvspan(*band, color="#ee6677", alpha=0.25, label=f"operating speed {args.operating_hz:g} Hz +-20 %")
    ax1.axvline(args.operating_hz, color="#ee6677")
    ax1.set_xlabel("first natural frequency (Hz)")
    ax1.set_ylabel("samples")
    ax1.legend(loc="upper right", fontsize=8)
    ax2.hist(peak[np.isfinite(peak)], bins=30, color="#228833")
    ax2.set_xlabel(f"peak translational amplitude at the centre of gravity over the sweep ({length_unit})")
    ax2.set_ylabel("samples")
    for ax in (ax1, ax2):
        ax.yaxis.set_major_locator(MaxNLocator(integer=True))
    fig.suptitle(f"{Path(args.deck).name}: {len(ok)} lognormal soil moduli (median 1, sigma_ln {args.sigma_ln:g})")
    fig.tight_layout()
    fig.savefig(args.output, dpi=120)
    print(f"plot written to {args.output}")


if __name__ == "__main__":
    main()
