"""run() and study() against a stand-in host: command line, private
folders, error mapping, order of results, failures kept to their case."""

import os

import numpy as np
import pytest

import trema
from conftest import FAKE_HOST


def test_run_returns_the_published_results_and_leaves_no_folder(fake_deck, tmp_path, monkeypatch):
    monkeypatch.setenv("TMPDIR", str(tmp_path / "tmp"))
    (tmp_path / "tmp").mkdir()
    import tempfile

    monkeypatch.setattr(tempfile, "tempdir", None)
    r = trema.run(fake_deck(), soil_modulus_factor=2.0, soil_damping_factor=0.5,
                  points={"bearing": (0.5, 0, 1.2)}, host=FAKE_HOST)
    argv = r.data["provenance"]["options"]["argv"]
    assert argv[argv.index("--soil-modulus-factor") + 1] == "2.0"
    assert argv[argv.index("--soil-damping-factor") + 1] == "0.5"
    assert argv[argv.index("--point") + 1] == "bearing=0.5,0.0,1.2"
    assert argv[-1] == "deck.dat"
    assert r.impedance[0, 0, 0] == complex(2.0e6, 0.2e6)
    assert r.folder is None and r.exit_status == 0
    # The private folder is gone, and the deck's own folder was not used.
    assert os.listdir(tmp_path / "tmp") == []
    assert not (tmp_path / "deck_run").exists()


def test_workdir_keeps_the_run_folder(fake_deck, tmp_path):
    r = trema.run(fake_deck(), workdir=tmp_path / "keep", host=FAKE_HOST)
    assert r.folder is not None and os.path.dirname(r.folder) == str(tmp_path / "keep")
    assert os.path.isfile(os.path.join(r.folder, "run", "results.json"))
    assert r.data["provenance"]["options"]["cwd"] == r.folder


@pytest.mark.parametrize(
    "fixture, status, error, words, diagnostics",
    [
        ("failed_results.json", 1, "", "status 1 .input refused.*outcome input-error", ["a number is expected"]),
        ("none", 2, "trema: cannot load the engine", "status 2 .host failure", ["trema: cannot load the engine"]),
        ("none", 0, "", "wrote no results.json", []),
        ("none", 1, "", "status 1", []),
    ],
)
def test_failed_runs_raise_with_status_and_diagnostics(fake_deck, fixture, status, error, words, diagnostics):
    with pytest.raises(trema.TremaError, match=words) as raised:
        trema.run(fake_deck(fixture, status, error), host=FAKE_HOST)
    assert raised.value.exit_status == status
    assert [d.message for d in raised.value.diagnostics] == diagnostics
    assert raised.value.deck == "deck.dat"


def test_limit_check_failure_still_returns_the_results(fake_deck):
    assert trema.run(fake_deck(status=3), host=FAKE_HOST).exit_status == 3


def test_missing_deck_raises(tmp_path):
    with pytest.raises(trema.TremaError, match="cannot be read") as raised:
        trema.run(tmp_path / "missing.dat", host=FAKE_HOST)
    assert raised.value.exit_status == 2


def test_error_survives_pickling():
    import pickle

    error = trema.TremaError("m", exit_status=1, outcome="input-error",
                             diagnostics=[trema.Diagnostic(message="x", line=3)], stderr="e", deck="d.dat")
    copy = pickle.loads(pickle.dumps(error))
    assert (copy.message, copy.exit_status, copy.outcome, copy.diagnostics, copy.stderr, copy.deck) == (
        "m", 1, "input-error", error.diagnostics, "e", "d.dat")


def _cases(fake_deck):
    good = fake_deck(name="good.dat")
    bad = fake_deck("failed_results.json", 1, name="bad.dat")
    factors = [0.5, 1.0, 2.0, 4.0]
    cases = [{"deck": good, "soil_modulus_factor": f, "host": FAKE_HOST} for f in factors]
    cases.insert(2, {"deck": bad, "host": FAKE_HOST})
    return cases, factors


@pytest.mark.parametrize("where", ["serial", "pool", "dask"])
def test_study_keeps_order_and_a_failure_to_its_case(fake_deck, where, request):
    cases, factors = _cases(fake_deck)
    kwargs = {"max_workers": 1} if where == "serial" else {"max_workers": 3} if where == "pool" else {
        "client": request.getfixturevalue("dask_client")}
    with pytest.raises(trema.StudyError) as raised:
        trema.study(cases, **kwargs)
    error = raised.value
    assert set(error.failures) == {2} and error.exit_status == 1
    assert [d.message for d in error.diagnostics] == ["a number is expected"]
    good = [r for i, r in enumerate(error.results) if i != 2]
    assert [r.impedance[0, 0, 0].real for r in good] == [f * 1.0e6 for f in factors]
    assert all(r.folder is None for r in good)
    returned = trema.study(cases, errors="return", **kwargs)
    assert isinstance(returned[2], trema.TremaError)
    for a, b in zip(good, [r for i, r in enumerate(returned) if i != 2]):
        np.testing.assert_array_equal(a.impedance, b.impedance)


def test_study_checks_every_case_before_running_any(fake_deck):
    with pytest.raises(ValueError, match="study case 1"):
        trema.study([{"deck": fake_deck()}, {"deck": fake_deck(), "soil_modulus_factor": 0}])
    with pytest.raises(TypeError, match="unknown keys"):
        trema.study([{"deck": fake_deck(), "modulus": 2}])
    with pytest.raises(TypeError, match="no 'deck'"):
        trema.study([{}])
    assert trema.study([]) == []


@pytest.mark.parametrize("where", ["pool"])
def test_a_case_whose_worker_dies_fails_alone(fake_deck, where, request):
    good = fake_deck(name="good.dat")
    killer = fake_deck("kill-worker", 0, name="killer.dat")
    factors = [0.5, 1.0, 2.0]
    cases = [{"deck": good, "soil_modulus_factor": f, "host": FAKE_HOST} for f in factors]
    cases.insert(1, {"deck": killer, "host": FAKE_HOST})
    kwargs = {"max_workers": 2} if where == "pool" else {"client": request.getfixturevalue("dask_client")}
    returned = trema.study(cases, errors="return", **kwargs)
    assert isinstance(returned[1], trema.TremaError)
    assert "worker process" in returned[1].message and "killer.dat" in returned[1].message
    kept = [r for i, r in enumerate(returned) if i != 1]
    assert [r.impedance[0, 0, 0].real for r in kept] == [f * 1.0e6 for f in factors]
    with pytest.raises(trema.StudyError) as raised:
        trema.study(cases, **kwargs)
    assert set(raised.value.failures) == {1}


@pytest.mark.parametrize("name", ["run", "run-folder", "-dash.dat"])
def test_deck_names_that_collide_with_the_run_folder_work(fake_deck, name):
    result = trema.run(fake_deck(name=name), host=FAKE_HOST)
    assert result.impedance.shape[0] > 0


@pytest.mark.parametrize("name", ['a"b', "a\x01b", "a\x7fb", "a,b", "a b", "a=b", ""])
def test_point_names_the_host_refuses_are_refused_before_running(fake_deck, tmp_path, name):
    missing_host = tmp_path / "no-host-here"
    with pytest.raises(ValueError, match="point name"):
        trema.run(fake_deck(), points={name: (0.0, 0.0, 0.0)}, host=missing_host)
    with pytest.raises(ValueError, match="point name"):
        trema.study([{"deck": fake_deck(), "points": {name: (0.0, 0.0, 0.0)}}])
