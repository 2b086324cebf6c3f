"""The modified Bessel functions K0 and K1 by the engine's method (a 50-term
power series with single-precision logarithm and ratios up to modulus 9, a
partly real-valued asymptotic expansion beyond), and the true functions."""
import cmath
import math

import mpmath

from .precision import HALF_PI_SINGLE, single as s

_GAMMA_SINGLE = s(0.5772157)
_PSI = [0.0] * 51
_RATIO = [0.0] * 51
_h = 0.0
for _k in range(1, 51):
    _h += s(1.0 / _k)
    _PSI[_k] = _h - _GAMMA_SINGLE
    _RATIO[_k] = s(1.0 / _k) ** 2


def _series(z, order):
    x, y = z.real, z.imag
    r = math.sqrt(x * x + y * y)
    phi = math.atan(y / x) if x != 0.0 else HALF_PI_SINGLE
    log_half = complex(s(math.log(r / 2.0)), s(phi))
    q = complex((x / 2.0) ** 2 - (y / 2.0) ** 2, x * (y / 2.0))
    term = q * (2.0 / z)
    total = 0j
    for k in range(1, 51):
        if k > 1:
            term = term * q * _RATIO[k]
        if order == 0:
            total += term * (_PSI[k] - log_half)
        else:
            total += term * (0.5 - k * (_PSI[k] - log_half))
    if order == 0:
        return -(_GAMMA_SINGLE + log_half) + (z / 2.0) * total
    return 1.0 / z + total


def _asymptotic(z, order):
    mu = 0.0 if order == 0 else 4.0
    c1, c2, r3 = (-1.0, 4.5, -37.5) if order == 0 else (3.0, -7.5, 52.5)
    w = 1.0 / (8.0 * z)
    t = w / (8.0 * z)
    a = t.real
    total = c2 * a
    for k in range(3, 52):
        t = t / (8.0 * z)
        ratio = r3 if k == 3 else (mu - (2 * k - 1) ** 2) / k
        a = a * ratio * t.real
        total += a
    bracket = 1.0 + c1 * w + total
    return cmath.sqrt(HALF_PI_SINGLE / z) * cmath.exp(-z) * bracket


def algorithm_k(z, order):
    """K_order(z), order 0 or 1, by the engine's method."""
    z = complex(z)
    if math.sqrt(z.real ** 2 + z.imag ** 2) > 9.0:
        return _asymptotic(z, order)
    return _series(z, order)


def true_k(z, order):
    """K_order(z) to full double precision."""
    with mpmath.workdps(40):
        return complex(mpmath.besselk(order, mpmath.mpc(z.real, z.imag)))
