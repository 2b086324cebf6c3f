"""Finding the host and building its command line."""


import pytest

import trema
from trema.host import host_arguments, normalise_points
from conftest import FAKE_HOST


def test_command_line_carries_factors_and_points_exactly():
    args = host_arguments(
        "/opt/trema", "deck.dat", "/tmp/run",
        soil_modulus_factor=1 / 1.5, soil_damping_factor=2, points={"bearing": (0.1, 0, -2.5), "edge": [3, 0, 0]},
    )
    assert args == [
        "/opt/trema", "--out", "/tmp/run", "--quiet",
        "--soil-modulus-factor", repr(1 / 1.5),
        "--soil-damping-factor", "2.0",
        "--point", "bearing=0.1,0.0,-2.5",
        "--point", "edge=3.0,0.0,0.0",
        "deck.dat",
    ]
    assert float(args[5]) == 1 / 1.5


def test_factors_of_one_add_nothing_to_the_command_line():
    assert host_arguments("t", "d.dat", "r") == ["t", "--out", "r", "--quiet", "d.dat"]
    assert host_arguments("t", "d.dat", "r", soil_modulus_factor=1, soil_damping_factor=1.0) == [
        "t", "--out", "r", "--quiet", "d.dat"]


def test_a_deck_named_like_an_option_is_not_taken_for_one():
    assert host_arguments("t", "-x.dat", "r")[-2:] == ["--", "-x.dat"]


@pytest.mark.parametrize(
    "kwargs, words",
    [
        ({"soil_modulus_factor": 0}, "soil_modulus_factor"),
        ({"soil_modulus_factor": -1}, "soil_modulus_factor"),
        ({"soil_modulus_factor": float("nan")}, "soil_modulus_factor"),
        ({"soil_modulus_factor": "abc"}, "soil_modulus_factor"),
        ({"soil_damping_factor": -0.1}, "soil_damping_factor"),
        ({"soil_damping_factor": float("inf")}, "soil_damping_factor"),
        ({"points": {"a b": (0, 0, 0)}}, "point name"),
        ({"points": {"a=b": (0, 0, 0)}}, "point name"),
        ({"points": {"": (0, 0, 0)}}, "point name"),
        ({"points": {"a": (0, 0)}}, "three"),
        ({"points": {"a": (0, 0, float("nan"))}}, "finite"),
        ({"points": [("a", (0, 0, 0)), ("a", (1, 0, 0))]}, "twice"),
        ({"points": ["abc"]}, "pair"),
    ],
)
def test_values_the_host_cannot_take_are_refused_before_running(kwargs, words):
    with pytest.raises(ValueError, match=words):
        host_arguments("t", "d.dat", "r", **kwargs)


def test_damping_factor_zero_is_allowed():
    assert "0.0" in host_arguments("t", "d.dat", "r", soil_damping_factor=0)


def test_points_as_pairs_keep_their_order():
    assert [n for n, _ in normalise_points([("z", (0, 0, 0)), ("a", (1, 2, 3))])] == ["z", "a"]


def test_host_is_found_through_the_argument_then_the_environment(monkeypatch, tmp_path):
    assert trema.find_host(FAKE_HOST) == FAKE_HOST.resolve()
    monkeypatch.setenv("TREMA_HOST", str(FAKE_HOST))
    assert trema.find_host() == FAKE_HOST.resolve()
    monkeypatch.setenv("TREMA_HOST", str(tmp_path / "missing"))
    with pytest.raises(trema.TremaError, match="TREMA_HOST") as raised:
        trema.find_host()
    assert raised.value.exit_status == 2


def test_host_on_path_is_found(monkeypatch, tmp_path):
    monkeypatch.delenv("TREMA_HOST", raising=False)
    host = tmp_path / "trema"
    host.write_text("#!/bin/sh\nexit 0\n")
    host.chmod(0o755)
    monkeypatch.setattr(trema.host, "_PACKAGE_DIR", tmp_path / "nowhere" / "pkg" / "trema")
    monkeypatch.setattr(trema.host.sysconfig, "get_path", lambda name: str(tmp_path / "noscripts"))
    monkeypatch.setenv("PATH", str(tmp_path))
    assert trema.find_host() == host.resolve()
    monkeypatch.setenv("PATH", str(tmp_path / "empty"))
    with pytest.raises(trema.TremaError, match="no trema host found"):
        trema.find_host()


def test_probe_tells_a_results_host_from_an_older_one(tmp_path):
    assert trema.host_supports_results(FAKE_HOST)
    old = tmp_path / "old_trema"
    old.write_text("#!/bin/sh\necho 'Usage: trema [OPTIONS] DECK'\n")
    old.chmod(0o755)
    assert not trema.host_supports_results(old)
    factors_only = tmp_path / "factors_only"
    factors_only.write_text("#!/bin/sh\necho 'Usage: trema [OPTIONS] DECK'; echo '  --soil-modulus-factor F'\n")
    factors_only.chmod(0o755)
    assert not trema.host_supports_results(factors_only)
    assert not trema.host_supports_results(tmp_path / "missing")


def test_loads_dict_becomes_the_toml_file_the_host_reads():
    import tomllib

    loads = {
        "group": 2,
        "support": "rigid",
        "machine": [
            {"name": 'fan "A"', "speed": "600rpm",
             "harmonic": [{"order": 2, "point": [1.0, 0, 3.0], "force": [25.0, 0, 10]}],
             "unbalance": [{"rotor_mass": 2.0, "grade": 6.3, "axis": "y", "point": [0, 0, 3]}]},
            {"name": "spare", "speed": "10hz", "idle": True},
        ],
    }
    text = trema.host.loads_toml(loads)
    assert tomllib.loads(text) == loads
    args = host_arguments("trema", "deck.dat", "run", loads="loads.toml")
    assert args[args.index("--loads") + 1] == "loads.toml"


@pytest.mark.parametrize("loads", [{"machine": [{"speed": float("nan")}]}, {"bad key": 1}, [1, 2]])
def test_loads_the_file_cannot_hold_are_refused_before_running(loads):
    with pytest.raises(ValueError):
        trema.host.loads_toml(loads)
