"""Trema from Python: one run of a deck, or a study of many runs.

    import trema
    r = trema.run("examples/compressor_halfspace.dat", soil_modulus_factor=1.5)
    r.frequencies_hz, r.impedance, r.response, r.natural_frequencies

    c = trema.check("deck.dat")       # diagnostics and the model echo, no analysis
    c.diagnostics, c.model["mass"]["bearingPressure"]

    results = trema.study([{"deck": d, "soil_modulus_factor": f} for f in (1 / 1.5, 1.0, 1.5)])

Every run happens in a private temporary folder through the ``trema`` host,
which is found through the TREMA_HOST environment variable, beside this
package's install, in the build folder of a source checkout, or on PATH.
"""

from .check import CheckResult, check
from .errors import Diagnostic, StudyError, TremaError
from .host import find_host, host_supports_results
from .results import PointResult, Result, parse_results
from .runner import run
from .study import study

__all__ = [
    "CheckResult",
    "Diagnostic",
    "PointResult",
    "Result",
    "StudyError",
    "TremaError",
    "check",
    "find_host",
    "host_supports_results",
    "parse_results",
    "run",
    "study",
]

__version__ = "2026.1"
