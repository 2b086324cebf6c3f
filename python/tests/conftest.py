"""Shared fixtures: a stand-in host for the package's own logic, the real
host for whole runs, and a local Dask cluster of two worker processes."""

import os
import sys
from pathlib import Path

import pytest

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent))

import trema  # noqa: E402

FAKE_HOST = HERE / "fake_host.py"
CHECKOUT = HERE.parent.parent
EXAMPLES = CHECKOUT / "examples"


def _real_host():
    try:
        return trema.find_host()
    except trema.TremaError:
        return None


REAL_HOST = _real_host()
REAL_HOST_READY = REAL_HOST is not None and trema.host_supports_results(REAL_HOST)

needs_results_host = pytest.mark.skipif(
    not REAL_HOST_READY,
    reason=(
        f"the trema host in use ({REAL_HOST or 'none found'}) does not publish results.json "
        "(its --help does not mention both --soil-modulus-factor and --point)"
    ),
)


@pytest.fixture
def fake_deck(tmp_path):
    """Writes a deck for the stand-in host: fake_deck(fixture, status, error text)."""

    def make(fixture="harmonic_results.json", status=0, error="", name="deck.dat"):
        path = tmp_path / name
        path.write_text(f"FAKE {fixture} {status} {error}".rstrip() + "\n")
        return path

    return make


@pytest.fixture(scope="session")
def dask_client():
    distributed = pytest.importorskip("distributed")
    cluster = distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                       dashboard_address=None, silence_logs=40)
    client = distributed.Client(cluster)
    try:
        yield client
    finally:
        client.close()
        cluster.close()
