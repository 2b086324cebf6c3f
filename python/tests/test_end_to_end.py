"""Whole runs through the real trema host (skipped while the host in use
does not publish results.json)."""

import numpy as np
import pytest

import trema
from conftest import EXAMPLES, needs_results_host

pytestmark = needs_results_host

DECK = EXAMPLES / "compressor_halfspace.dat"


def test_run_gives_the_sweep_as_arrays():
    r = trema.run(DECK, points={"edge": (3.0, 0.0, -1.1)})
    assert r.load_type == "harmonic" and r.exit_status == 0
    # The deck sweeps 10 to 150 rad/s in steps of 10.
    np.testing.assert_allclose(r.omega, np.arange(10.0, 151.0, 10.0))
    np.testing.assert_allclose(r.frequencies_hz, r.omega / (2 * np.pi))
    assert r.impedance.shape == (15, 6, 6) and r.response.shape == (15, 6)
    # A circular mat: KXX = KYY, and the stiffness matrix is symmetric.
    np.testing.assert_allclose(r.impedance[:, 0, 0], r.impedance[:, 1, 1])
    np.testing.assert_allclose(r.impedance, np.transpose(r.impedance, (0, 2, 1)), rtol=1e-12, atol=1e-9)
    assert r.points["edge"].amplitude.shape == (15, 3)
    assert len(r.natural_frequencies) > 0


def test_horizontal_stiffness_follows_the_modulus_factor():
    base = trema.run(DECK).impedance[0, 0, 0].real
    for factor in (2.0, 0.5):
        scaled = trema.run(DECK, soil_modulus_factor=factor).impedance[0, 0, 0].real
        assert scaled / base == pytest.approx(factor, rel=0.03)


def test_factor_one_is_the_run_without_factors():
    a = trema.run(DECK)
    b = trema.run(DECK, soil_modulus_factor=1.0, soil_damping_factor=1.0)
    np.testing.assert_array_equal(a.impedance, b.impedance)
    np.testing.assert_array_equal(a.response, b.response)


def _study_cases():
    return [{"deck": DECK, "soil_modulus_factor": f, "soil_damping_factor": d}
            for f, d in [(1 / 1.5, 1.0), (1.0, 1.0), (1.5, 1.0), (1.0, 2.0)]]


def test_study_on_dask_equals_study_in_series(dask_client):
    serial = trema.study(_study_cases(), max_workers=1)
    on_dask = trema.study(_study_cases(), client=dask_client)
    assert len(serial) == len(on_dask) == 4
    for a, b in zip(serial, on_dask):
        np.testing.assert_array_equal(a.frequencies_hz, b.frequencies_hz)
        np.testing.assert_array_equal(a.impedance, b.impedance)
        np.testing.assert_array_equal(a.response, b.response)
        np.testing.assert_array_equal(a.natural_frequencies, b.natural_frequencies)
    # Stiffer soil, higher first natural frequency.
    assert serial[0].natural_frequencies[0] < serial[1].natural_frequencies[0] < serial[2].natural_frequencies[0]


def test_failing_deck_raises_with_diagnostics_and_spares_the_others(tmp_path, dask_client):
    bad = tmp_path / "bad.dat"
    bad.write_text(DECK.read_text().replace("$ radius of the mat\n3.0", "$ radius of the mat\nabc"))
    cases = _study_cases()[:2] + [{"deck": bad}] + _study_cases()[2:]
    with pytest.raises(trema.TremaError) as single:
        trema.run(bad)
    assert single.value.exit_status == 1 and single.value.diagnostics
    for client in (None, dask_client):
        with pytest.raises(trema.StudyError) as raised:
            trema.study(cases, client=client)
        error = raised.value
        assert set(error.failures) == {2}
        assert error.exit_status == 1 and error.diagnostics == single.value.diagnostics
        alone = trema.study(_study_cases(), max_workers=1)
        for a, b in zip(alone, [r for i, r in enumerate(error.results) if i != 2]):
            np.testing.assert_array_equal(a.impedance, b.impedance)


def test_loads_dict_gives_the_load_cases():
    # The deck's own load written as one machine at a sweep frequency (150
    # rad/s): its response at the centre of gravity is the deck's there.
    loads = {"machine": [{"name": "compressor", "speed": "150rad/s",
                          "harmonic": [{"point": [0.0, 0.0, 0.3], "force": [12.0, 0.0, 8.0]}]}]}
    r = trema.run(DECK, loads=loads)
    assert r.exit_status == 0
    component = r.load_cases["machines"][0]["components"][0]
    response = np.array([complex(re, im) for re, im in component["response"]])
    at = int(np.argmin(abs(r.omega - 150.0)))
    assert np.allclose(response, r.response[at], rtol=1e-6, atol=1e-7 * abs(r.response[at]).max())
    assert r.load_cases["severity"][0]["zone"] == "A"


@pytest.mark.parametrize("name", ["check", "run"])
def test_deck_named_like_a_subcommand_or_the_run_folder_runs(tmp_path, name):
    deck = tmp_path / name
    deck.write_bytes(DECK.read_bytes())
    expected = trema.run(DECK).impedance
    np.testing.assert_array_equal(trema.run(deck).impedance, expected)


def test_pile_forces_of_a_group_add_up_to_the_transmitted_force():
    r = trema.run(EXAMPLES / "pile_group_interaction.dat")
    n = len(r.omega)
    assert r.pile_forces.shape == (n, 9, 6) and r.pile_forces.dtype == complex
    assert r.pile_positions.shape == (9, 2)
    # The head forces moved to the centre of gravity (heads h below it).
    h = 1.0
    total = np.zeros((n, 6), dtype=complex)
    for (x, y), f in zip(r.pile_positions, np.transpose(r.pile_forces, (1, 0, 2))):
        fx, fy, fz, mx, my, mz = f.T
        total += np.stack([fx, fy, fz, mx + h * fy - y * fz, my - h * fx + x * fz, mz + y * fx - x * fy], axis=1)
    transmitted = np.asarray(r.data["transmittedForce"]["force"], dtype=float)
    transmitted = transmitted[..., 0] + 1j * transmitted[..., 1]
    scale = np.abs(transmitted).max(axis=1, keepdims=True)
    assert np.all(np.abs(total - transmitted) <= 1e-6 * scale)
    governing = r.data["pileForces"]["governing"]
    assert [g["component"] for g in governing] == ["QX", "QY", "N", "MXP", "MYP", "T"]


def test_a_footing_has_no_pile_forces():
    r = trema.run(DECK)
    assert r.pile_forces is None and r.data["pileForces"] is None
