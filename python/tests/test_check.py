"""trema.check through the real host: diagnostics and the model echo of a
deck, without an analysis."""

import pytest

import trema
from conftest import EXAMPLES, HERE, needs_results_host

pytestmark = needs_results_host

DECK = EXAMPLES / "compressor_halfspace.dat"
MISTAKES = HERE.parent.parent / "tests" / "decks" / "mistakes"


def test_clean_deck_gives_the_echo_and_no_diagnostics():
    c = trema.check(DECK)
    assert c.ok and c.exit_status == 0 and c.diagnostics == ()
    # A mat of radius 3 m carrying 250 Mg: weight 250 x 9.81 kN over 9 pi m2.
    assert c.model["mass"]["mass"] == {"value": 250.0, "unit": "Mg"}
    assert c.model["mass"]["bearingPressure"]["value"] == pytest.approx(250.0 * 9.81 / (9.0 * 3.141592653589793))
    # Fx 12 kN acting 0.8 m below the centre of gravity: My = -9.6 kN-m there.
    assert c.model["load"]["atCentreOfGravity"]["my"]["value"] == pytest.approx(-9.6)
    assert c.model["sweep"]["minimum"] == 10.0 and c.model["sweep"]["maximum"] == 150.0


@pytest.mark.parametrize(
    "deck, line, column, hint",
    [
        ("density_as_unit_weight.dat", 27, 8, "reads like a density in kg/m3"),
        ("english_weight_as_mass.dat", 16, 1, "reads like a weight in lb"),
        ("value_past_column_80.dat", 20, 81, 'read as "1.2"'),
    ],
)
def test_warnings_keep_the_deck_accepted(deck, line, column, hint):
    c = trema.check(MISTAKES / deck)
    assert c.ok and c.exit_status == 4
    first = c.diagnostics[0]
    assert (first.severity, first.line, first.column) == ("warning", line, column)
    assert hint in first.hint
    assert c.model is not None and c.warnings and not c.errors


def test_refused_deck_gives_its_error_and_no_echo():
    c = trema.check(MISTAKES / "coincident_piles_interaction.dat")
    assert not c.ok and c.exit_status == 1 and c.model is None
    assert c.errors[0].line == 28 and "piles 5 and 9" in c.errors[0].hint


def test_operating_speed_outside_a_sweep_typed_in_hz(tmp_path):
    path = tmp_path / "sweep_in_hz.dat"
    path.write_text(DECK.read_text().replace("150.0, 10.0, 10.0", "30.0, 0.5, 0.5"))
    c = trema.check(path, operating_speed_hz=25.0)
    assert c.exit_status == 4
    warning = c.diagnostics[-1]
    assert "DOES NOT REACH THE OPERATING SPEED" in warning.message
    assert "reads like Hz" in warning.hint and warning.line == 32
    with pytest.raises(ValueError):
        trema.check(path, operating_speed_hz=-1.0)


def test_a_missing_deck_raises():
    with pytest.raises(trema.TremaError):
        trema.check(EXAMPLES / "no_such_deck.dat")
