"""Reading results.json into arrays."""

import json

import numpy as np
import pytest

import trema
from conftest import HERE

DATA = HERE / "data"


def test_harmonic_results_become_arrays():
    text = (DATA / "harmonic_results.json").read_text()
    raw = json.loads(text)
    r = trema.parse_results(text)
    assert r.load_type == "harmonic"
    assert r.outcome == "completed" and r.exit_status == 0 and r.diagnostics == ()
    np.testing.assert_array_equal(r.omega, [10.0, 20.0, 30.0])
    np.testing.assert_array_equal(r.frequencies_hz, [f["hz"] for f in raw["frequencies"]])
    assert r.impedance.shape == (3, 6, 6) and r.impedance.dtype == complex
    # Row = force, column = displacement, exactly as listed.
    for k, f in enumerate(raw["frequencies"]):
        for i in range(6):
            for j in range(6):
                re, im = f["stiffness"][i][j]
                assert r.impedance[k, i, j] == complex(re, im)
    assert r.impedance[0, 0, 4] == complex(0.5e6, 0.05)
    assert r.response.shape == (3, 6) and r.response.dtype == complex
    assert r.response[2, 5] == complex(*raw["harmonic"]["response"][2][5])
    np.testing.assert_array_equal(r.peak_amplitude, np.abs(r.response).max(axis=0))
    np.testing.assert_array_equal(r.natural_frequencies, [9.5, 14.25])
    assert r.natural_modes[1]["dominant"] == "Z"
    point = r.points["bearing"]
    np.testing.assert_array_equal(point.position, [0.5, 0.0, 1.2])
    assert point.amplitude.shape == (3, 3) and point.phase_deg[2, 2] == 15
    assert point.velocity[1, 0] == 4e-4 and point.acceleration[2, 2] == 3.6e-3
    assert r.mass.shape == (6, 6) and r.mass[3, 3] == 250.0
    assert r.data["transmittedForce"]["transmissibility"] == [1.0, 1.01, 1.03]


def test_nothing_analysed_gives_empty_arrays_and_the_diagnostics():
    r = trema.parse_results((DATA / "failed_results.json").read_text())
    assert r.load_type == "none" and r.outcome == "input-error" and r.exit_status == 1
    assert r.frequencies_hz.shape == (0,) and r.impedance.shape == (0, 6, 6) and r.response is None
    assert r.natural_frequencies.shape == (0,) and r.points == {}
    (d,) = r.diagnostics
    assert (d.severity, d.line, d.column, d.item) == ("error", 7, 1, "abc")
    assert str(d) == "error: line 7, column 1: a number is expected [abc] (give the radius of the mat)"


@pytest.mark.parametrize(
    "change, words",
    [
        (lambda d: d.update(schemaVersion=3), "schemaVersion"),
        (lambda d: d["frequencies"][0].update(stiffness=[[[1, 0]] * 6] * 5), "stiffness"),
        (lambda d: d["harmonic"]["response"].pop(), "harmonic responses"),
        (lambda d: d["harmonic"].update(response=[[[1, 0]] * 5] * 3), "harmonic.response"),
    ],
)
def test_results_of_another_shape_are_refused(change, words):
    data = json.loads((DATA / "harmonic_results.json").read_text())
    change(data)
    with pytest.raises(ValueError, match=words):
        trema.parse_results(json.dumps(data))
