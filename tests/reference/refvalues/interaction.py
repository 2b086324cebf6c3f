"""Static pile-to-pile interaction factors (empirical fits in spacing,
slenderness, stiffness ratios, Poisson's ratio and taper) and their
frequency-dependent modifications."""
import cmath
import math

from .precision import single as s


def _clamp(x, lo, hi):
    return min(hi, max(lo, x))


def vertical_interaction_factor(spacing, slenderness, stiffness, base, poisson, taper):
    """Static vertical factor of two piles at the spacing ratio S = spacing/d."""
    S = spacing
    if S <= 0.0:
        return 1.0
    ls = math.log(S)
    e = math.log10(stiffness)
    fb = max(0.0, math.log10(base))
    o = min(1.0, 0.5 * fb)
    m = 1.0 if taper > 2.0 else max(0.0, taper - 1.0)
    u = 1.0 / S
    q = min(s(0.3), u)
    t = 1.0 + max(0.0, min(1.0, s(0.58) * e - 1.014999970793724)) * m * ((s(2.81) * q - s(1.51)) * q + s(0.37))
    v = 3.0 - e
    w = e - 2.0
    w3 = max(-s(0.3), w)
    near = S <= 10.0

    def fit10():
        i = _clamp(v, 0.0, 2.0)
        if near:
            lb = (s(0.72) - s(0.244) * ls) * (1.0 - i * ((s(0.105) - s(0.002) * S) * i + s(0.005) * S + s(0.06)))
        else:
            lb = (1.0 - (s(0.465) - s(2.7) * u) * i) * (s(1.8) - 2.0 * u) * u
        mm = max(0.0, 1.0 - s(0.9) * max(-1.0, w))
        tau = 2.0 if taper > 3.0 else max(0.0, taper - 1.0)
        n = (1.0 + _clamp(s(0.2) * e + s(0.4), 0.0, 1.0) * tau * ((s(5.53) * q - s(3.28)) * q + 1.0)) * lb
        cm = s(0.123) - s(0.052) * ls if near else s(0.0327) * u
        return n + min(1.0, s(0.4) * fb) * (cm * mm - n)

    def fit25():
        oo = _clamp(v, -s(0.28), s(1.73))
        if near:
            p = (s(0.712) - s(0.19) * ls) * (1.0 - (s(0.0125) * S + s(0.255)) * oo)
        else:
            p = (1.0 - s(0.38) * oo) * (s(3.765) - s(10.2) * u) * u
        n = (1.0 + _clamp(s(0.45) * e - s(0.45), 0.0, 1.0) * m * ((s(6.57) * q - s(3.78)) * q + s(0.78))) * p
        r = max(0.0, 1.0 - s(0.72) * w3)
        cr = s(0.32) - s(0.11) * ls if near else (s(3.8) * u + s(0.29)) * u
        return n + o * (cr * r - n)

    def fit50():
        fv = _clamp(v, -s(1.32), s(1.27))
        cw = 0.5 if S > 10.0 else s(0.65) - s(0.015) * S
        ww = 1.0 - cw * min(1.0, max(-s(0.14), w))
        if e > 3.0:
            ww = (4.0 - e) * ww
        ww = max(0.0, ww)
        if near:
            h0 = (s(0.638) - s(0.154) * ls) * (1.0 - (s(0.019) * S + s(0.14)) * fv)
            h1 = ww * (s(0.511) - s(0.154) * ls)
        else:
            h0 = (1.0 + fv * (s(1.4) * u - s(0.47))) * (s(4.4) - s(15.6) * u) * u
            h1 = ww * (s(1.88) - s(3.2) * u) * u
        return t * h0 + o * (h1 - t * h0)

    def fit100():
        vv = _clamp(v, -s(1.3), 1.0)
        b0 = s(0.032) * S + s(0.092)
        b1 = s(0.0035) * S - s(0.195)
        c1 = s(0.07) if S > 10.0 else s(0.31) - s(0.024) * S
        a1 = 1.0 - c1 * min(1.0, w3)
        x = (3.499999701976788 - 0.8333333002196431 * e) * a1 if e > 3.0 else a1
        x = max(0.0, x)
        if near:
            bb0 = (1.0 - (b1 * vv + b0) * vv) * (s(0.522) - s(0.11) * ls)
            bb1 = x * (s(0.57) - s(0.171) * ls)
        else:
            bb0 = (1.0 + (s(2.46) * u - s(0.658) + (s(0.84) * u + s(0.076)) * vv) * vv) * (s(4.63) - s(19.4) * u) * u
            bb1 = x * (s(2.04) - s(2.8) * u) * u
        return t * bb0 + o * (bb1 - t * bb0)

    lam = slenderness
    if lam <= 10.0:
        f = fit10()
    elif lam < 25.0:
        f10 = fit10()
        # The weights of the slenderness interpolation are single constants
        # like every other constant of the fits (2/3 included).
        f = f10 + (lam / 15.0 - s(2.0 / 3.0)) * (fit25() - f10)
    elif lam < 50.0:
        f25 = fit25()
        f = f25 + (s(0.04) * lam - 1.0) * (fit50() - f25)
    elif lam < 100.0:
        f50 = fit50()
        f = f50 + (s(0.02) * lam - 1.0) * (fit100() - f50)
    else:
        f = fit100()
    return (1.0 + (math.sqrt(S) - 1.0) * (s(0.08) - s(0.16) * poisson)) * f


# (C, exponent of KR, exponent of x) along (0 degrees) and across (90 degrees).
_LATERAL_ALONG = [(0.41, 0.095, 0.725), (0.174, 0.163, 1.095), (0.067, 0.202, 1.24)]
_LATERAL_ACROSS = [(0.203, 0.134, 0.838), (0.05, 0.25, 1.315), (0.02, 0.271, 1.42)]


def lateral_interaction_factors(spacing, bending, beta, free_length):
    """Three static lateral factors (displacement due to force, coupling,
    rotation due to moment) for loading at beta radians to the joining line."""
    if spacing == 0.0:
        return [1.0, 1.0, 1.0]
    x = 1.0 / spacing
    along = [s(c) * bending ** s(a) * x ** s(b) for c, a, b in _LATERAL_ALONG]
    across = [s(c) * bending ** s(a) * x ** s(b) for c, a, b in _LATERAL_ACROSS]
    if x < s(0.2):
        along[0] = 2.049999951571227 * x * bending ** s(0.095) * 0.31134846927649096
        across[0] = s(0.2) ** s(0.838) * 4.999999925494195 * x * bending ** s(0.134) * s(0.203)
    c2 = math.cos(beta) ** 2
    s2 = math.sin(beta) ** 2
    result = [along[k] * c2 + across[k] * s2 for k in range(3)]
    if free_length != 0.0:
        result = [r * (1.0 - 0.125 * free_length) for r in result]
    return result


def dynamic_vertical_factor(a, S, static):
    """Frequency-dependent vertical factor at dimensionless frequency a."""
    b = min(1.0, a)
    b2 = b * b
    a2 = math.exp(s(0.24) * b2 - s(0.42) * b)
    a5 = math.exp(s(0.35) * b2 - s(0.74) * b)
    a10 = math.exp(-s(0.5) * b)
    if S <= 5.0:
        amp = a2 + (S / 3.0 - 2.0 / 3.0) * (a5 - a2)
    elif S <= 10.0:
        amp = a5 + (0.2 * S - 1.0) * (a10 - a5)
    else:
        amp = math.exp(-s(0.05) * b * S)
    amp *= math.exp(s(0.05) * (b - a) * S)
    if b <= 0.25:
        p2 = s(3.786) * b - s(5.2) * b2
        p5 = s(7.2) * b - s(5.54) * b2
        p10 = s(12.29) * b - s(3.31) * b2
    else:
        p2 = s(1.7) * (b - 0.25) + s(0.6215)
        p5 = s(4.7) * b + s(0.27875006)
        p10 = s(9.78) * b + s(0.42062497)
    if S <= 5.0:
        phase = p2 + (S / 3.0 - 2.0 / 3.0) * (p5 - p2)
    else:
        phase = p5 + (0.2 * S - 1.0) * (p10 - p5)
    phase += (a - b) * S - s(0.0936)
    return amp * static * cmath.exp(complex(0.0, -phase))


def _poly(g, coefficients):
    """sum of single(c_k) g^k."""
    return sum(s(c) * g ** k for k, c in enumerate(coefficients))


def dynamic_lateral_factors(a, S, beta, along, across):
    """Three frequency-dependent lateral factors at dimensionless frequency a
    for loading at beta radians to the joining line."""
    g = min(1.0, a)
    e = min(10.0, S)

    def interp_i(p, q, r):
        if e <= 5.0:
            return p + (e - 2.0) / 3.0 * (q - p)
        return q + 0.2 * (e - 5.0) * (r - q)

    def interp_j(p, q, r):
        if S <= 5.0:
            return p + (S / 3.0 - 2.0 / 3.0) * (q - p)
        return q + (0.2 * S - 1.0) * (r - q)

    # Phase terms.
    if S <= 5.0:
        p1 = (0.6060000260670979 * S - 0.13000003496805812) * g
    else:
        if g < s(0.6):
            pg = s(5.54) * g
        elif g <= s(0.9):
            pg = (g - s(0.6)) * s(6.571) + s(3.324)
        else:
            pg = s(0.867) * (g - s(0.9)) + s(5.2953)
        p1 = (0.2 * S - 1.0) * (pg - s(2.9) * g) + s(2.9) * g
    if S <= 5.0:
        p2 = (0.9700000683466593 * S + 0.03599981466929125) * g
    else:
        pu = s(9.934) * g if g <= 0.5 else s(9.244) * (g - 0.5) + s(4.967)
        p2 = (0.2 * S - 1.0) * (pu - s(4.886) * g) + s(4.886) * g
    if g <= 0.25:
        q2 = s(0.12) * g + s(2.62) * g * g
        q5 = s(0.83) * g + s(9.56) * g * g
        q10 = s(0.85) * g + s(28.4) * g * g
        r2 = s(2.67) * g * g
        r5 = s(0.34) * g + s(8.03) * g * g
        r10 = s(27.24) * g * g - s(0.52) * g
    else:
        q2 = s(2.21) * (g - 0.25) + s(0.19375)
        q5 = 5.5 * g - s(0.57)
        q10 = s(9.77) * g - 0.4550001621246338
        r2 = s(2.29) * (g - 0.25) + s(0.166875)
        r5 = s(5.69) * g - s(0.835625)
        r10 = s(10.17) * g - s(0.97)

    def factor(amplitude, attenuation, phase, static):
        return amplitude * attenuation * static * cmath.exp(complex(0.0, -phase))

    at0 = math.exp(s(0.028) * S * (g - a))
    at90 = math.exp(s(0.05) * S * (g - a))
    dyn0 = [
        factor(interp_i(_poly(g, [1, 0.424, -0.362]), _poly(g, [1, 0.135, 0.495, -0.878]),
                        _poly(g, [1, -0.876, 2.23, -2.13])),
               math.exp(s(0.028) * (e - S) * g) * at0,
               (a - g) * s(0.554) * S - s(0.0757) + p1, along[0]),
        factor(interp_i(_poly(g, [1, 0.16, 5.45, -10.54, 5.35]), _poly(g, [1, -0.11, 11.55, -20.84, 10]),
                        _poly(g, [1, 0.53, 14.99, -23.69, 8.22])),
               at0,
               (a - g) * s(0.554) * S - s(0.05157)
               + interp_j(_poly(g, [0, 0.078, 1.554, -0.57]), _poly(g, [0, 0.565, 4.203, -1.92]),
                          _poly(g, [0, 1.798, 6.913, -3.027])), along[1]),
        factor(interp_i(_poly(g, [1, -0.055, 4.995, -8.835, 4.22]), _poly(g, [1, -0.19, 12.48, -22.9, 11.19]),
                        _poly(g, [1, 1.785, 4.16, -5.21])),
               at0,
               (a - g) * s(0.554) * S - s(0.02596)
               + interp_j(_poly(g, [0, -0.037, 1.846, -0.77]), _poly(g, [0, 0.112, 5.025, -2.481]),
                          _poly(g, [0, 0.352, 8.583, -3.72])), along[2]),
    ]
    # 3.125 is a double constant; the rest of the row is single.
    p5_90 = 1.0 + s(-0.84) * g + s(4.725) * g * g - 3.125 * g ** 3
    dyn90 = [
        factor(interp_i(_poly(g, [1, 0.442, -0.144]), p5_90, p5_90),
               math.exp(s(0.05) * g * (e - S)) * at90,
               (a - g) * S - s(0.0757) + p2, across[0]),
        factor(interp_i(_poly(g, [1, 0.098, 7.95, -13.95, 6.71]), _poly(g, [1, 1.47, 8.73, -6.89]),
                        _poly(g, [1, -1.56, 27.63, -20.57])),
               at90,
               (a - g) * S - s(0.05157) + interp_j(q2, q5, q10), across[1]),
        factor(interp_i(_poly(g, [1, 0.69, 5.48, -9.82, 4.42]), _poly(g, [1, 0.572, 13.12, -12.82, 2.46]),
                        _poly(g, [1, -2.14, 25.3, -17.35])),
               at90,
               (a - g) * S - s(0.02596) + interp_j(r2, r5, r10), across[2]),
    ]
    c2 = math.cos(beta) ** 2
    s2 = math.sin(beta) ** 2
    return [dyn90[k] * s2 + dyn0[k] * c2 for k in range(3)]
