"""Single-precision narrowing as the method prescribes it."""
import numpy as np


def single(x):
    """The nearest single-precision number to x, widened back to double."""
    return float(np.float32(x))


def single_complex(z):
    """Both parts of z narrowed to single precision."""
    return complex(single(z.real), single(z.imag))


# Single-precision constants used in double arithmetic.
HALF_PI_SINGLE = single(1.5707963267948966)  # 1.5707963705062866
PI_SINGLE = single(3.141592653589793)        # 3.1415927410125732
