"""The results of one run, read from the host's results.json."""

import json
from dataclasses import dataclass, field
from typing import Any, Dict, List, Mapping, Optional, Tuple, Union

import numpy as np

from .errors import Diagnostic

DOF = ("X", "Y", "Z", "RX", "RY", "RZ")


def _complex(pairs, shape_tail: Tuple[int, ...], what: str) -> np.ndarray:
    """[re, im] pairs nested to any depth -> complex array (..., *shape_tail)."""
    try:
        array = np.asarray(pairs, dtype=float)
    except (ValueError, TypeError) as error:
        raise ValueError(f"results.json: {what} is not a regular array of [re, im] pairs: {error}") from None
    if array.size == 0:
        return np.zeros((0,) + shape_tail, dtype=complex)
    if array.shape[-1] != 2 or array.shape[1:-1] != shape_tail:
        raise ValueError(f"results.json: {what} has shape {array.shape[:-1]}, expected (n, {shape_tail})")
    return array[..., 0] + 1j * array[..., 1]


@dataclass
class PointResult:
    """Motion of one named point of the foundation: its position and, per
    frequency (harmonic), arrays of shape (n, 3) in x, y, z; other load
    types keep the host's own keys (e.g. "history", "sigma", "peak")."""

    name: str
    position: np.ndarray
    amplitude: Optional[np.ndarray] = None
    phase_deg: Optional[np.ndarray] = None
    velocity: Optional[np.ndarray] = None
    acceleration: Optional[np.ndarray] = None
    extra: Dict[str, np.ndarray] = field(default_factory=dict)

    @classmethod
    def from_json(cls, entry: Mapping[str, Any]) -> "PointResult":
        arrays = {k: np.asarray(v, dtype=float) for k, v in entry.items() if k not in ("name", "position")}
        return cls(
            name=str(entry["name"]),
            position=np.asarray(entry["position"], dtype=float),
            amplitude=arrays.pop("amplitude", None),
            phase_deg=arrays.pop("phaseDeg", None),
            velocity=arrays.pop("velocity", None),
            acceleration=arrays.pop("acceleration", None),
            extra=arrays,
        )


@dataclass
class Result:
    """One run's results as numpy arrays (n = number of frequencies).

    frequencies_hz (n,), omega (n,) rad/s; impedance (n, 6, 6) complex, the
    dynamic stiffness K(w) (row = force, column = displacement, DOF order X,
    Y, Z, RX, RY, RZ, imaginary part = w times the damping constant);
    response (n, 6) complex amplitudes at the centre of gravity (harmonic
    loads, else None); natural_frequencies (m,) in Hz with natural_modes the
    host's entries for them; points by name; mass (6, 6); the outcome word,
    the host's exit status and the diagnostics. ``data`` keeps the whole
    results.json (checks, transmitted force, provenance, transient and
    random blocks).

    pile_forces (pile groups, else None): the forces at every pile head,
    global axes, order Fx, Fy, Fz, Mx, My, Mz (moments about the head; the
    forces the cap exerts on the piles): harmonic (n, n_piles, 6) complex
    amplitudes per frequency; transient (n_t, n_piles, 6) histories, one row
    per time row of data["transient"]["time"]; random (n, n_piles, 6) auto
    spectral densities per rad/s. pile_positions (n_piles, 2): x, y of the
    heads. Peaks, the values at the operating speed and the governing piles
    are in data["pileForces"]."""

    load_type: str
    frequencies_hz: np.ndarray
    omega: np.ndarray
    impedance: np.ndarray
    response: Optional[np.ndarray]
    natural_frequencies: np.ndarray
    natural_modes: List[Dict[str, Any]]
    points: Dict[str, PointResult]
    mass: np.ndarray
    outcome: str
    exit_status: int
    diagnostics: Tuple[Diagnostic, ...]
    data: Dict[str, Any]
    folder: Optional[str] = None
    pile_forces: Optional[np.ndarray] = None
    pile_positions: Optional[np.ndarray] = None
    # The machines' load cases of a run with loads= (results.json loadCases:
    # machines with each component's response, the combination, severity
    # zones and checks); None without.
    load_cases: Optional[Dict[str, Any]] = None

    @property
    def peak_amplitude(self) -> np.ndarray:
        """Largest response amplitude of each DOF over the sweep (6,)."""
        if self.response is None or len(self.response) == 0:
            return np.zeros(6)
        return np.abs(self.response).max(axis=0)


PILE_FORCES_FILE = "pile_forces.csv"


def parse_pile_forces_csv(text: str, load_type: str) -> Tuple[np.ndarray, np.ndarray]:
    """(pile_positions, pile_forces) from the host's pile_forces.csv (see
    Result). Raises ValueError when the text is not of that layout."""
    lines = [line for line in text.splitlines() if line.strip()]
    if not lines:
        raise ValueError(f"{PILE_FORCES_FILE} is empty")
    header = lines[0].split(",")
    if "pile" not in header:
        raise ValueError(f"{PILE_FORCES_FILE}: no pile column in {lines[0]!r}")
    if len(lines) == 1:
        return np.zeros((0, 2)), np.zeros((0, 0, 6), dtype=complex if load_type == "harmonic" else float)
    rows = np.array([[float(v) if v else np.nan for v in line.split(",")] for line in lines[1:]])
    at = header.index("pile")
    key_column = 0  # frequency (Hz) or time (s)
    keys = rows[:, key_column]
    piles = rows[:, at].astype(int)
    n_piles = int(piles.max())
    if len(rows) % n_piles != 0:
        raise ValueError(f"{PILE_FORCES_FILE}: {len(rows)} rows for {n_piles} piles")
    n = len(rows) // n_piles
    first = at + 3  # pile, x, y
    if load_type == "harmonic":
        values = rows[:, first:first + 12]
        forces = values[:, 0::2] + 1j * values[:, 1::2]
    else:
        forces = rows[:, first:first + 6]
    forces = forces.reshape(n, n_piles, 6)
    expected = np.tile(np.arange(1, n_piles + 1), n)
    if not np.array_equal(piles, expected) or not np.all(keys.reshape(n, n_piles) == keys.reshape(n, n_piles)[:, :1]):
        raise ValueError(f"{PILE_FORCES_FILE}: rows are not one per pile at every frequency or time")
    positions = rows[:n_piles, at + 1:at + 3]
    return positions, forces


def parse_results(source: Union[str, bytes, Mapping[str, Any]], folder: Optional[str] = None) -> Result:
    """A Result from results.json (its text, or the object already loaded).
    Raises ValueError when the text is not the expected shape."""
    data = json.loads(source) if isinstance(source, (str, bytes)) else dict(source)
    version = data.get("schemaVersion")
    if version not in (1, 2):
        raise ValueError(f"results.json: schemaVersion {version!r} is not supported (expected 1 or 2)")
    load_type = str(data.get("loadType", "none"))
    frequencies = data.get("frequencies") or []
    frequencies_hz = np.asarray([f["hz"] for f in frequencies], dtype=float)
    omega = np.asarray([f["omega"] for f in frequencies], dtype=float)
    impedance = _complex([f["stiffness"] for f in frequencies], (6, 6), "frequencies[].stiffness")

    response = None
    if load_type == "harmonic":
        response = _complex((data.get("harmonic") or {}).get("response") or [], (6,), "harmonic.response")
        if len(response) != len(frequencies_hz):
            raise ValueError(
                f"results.json: {len(response)} harmonic responses for {len(frequencies_hz)} frequencies"
            )

    natural_modes = list(data.get("naturalFrequencies") or [])
    natural_frequencies = np.asarray([m["hz"] for m in natural_modes], dtype=float)
    points = {}
    for entry in data.get("points") or []:
        point = PointResult.from_json(entry)
        points[point.name] = point
    mass = np.asarray(data.get("mass") or np.zeros((6, 6)), dtype=float)
    diagnostics = tuple(Diagnostic.from_json(d) for d in data.get("diagnostics") or [])
    return Result(
        load_type=load_type,
        frequencies_hz=frequencies_hz,
        omega=omega,
        impedance=impedance,
        response=response,
        natural_frequencies=natural_frequencies,
        natural_modes=natural_modes,
        points=points,
        mass=mass,
        outcome=str(data.get("outcome", "")),
        exit_status=int(data.get("exitStatus", 0)),
        diagnostics=diagnostics,
        data=data,
        folder=folder,
        load_cases=data.get("loadCases"),
    )
