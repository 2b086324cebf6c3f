"""Rigid disc on a viscoelastic half-space and rigid footing in a stratum over
a rigid base: closed-form impedance functions written out term by term."""
import math

from .precision import single as s


def disc_impedance(a0, nu, damping, r0, r1, r2, r3):
    """Dimensionless disc functions (H, V, Rx, Ry, T), each part single-narrowed."""
    low = nu < s(0.4)
    alpha = s(0.65) if low else s(0.6)
    beta = s(0.5) if low else s(0.4)
    beta3 = 0.0 if low else s(0.027)
    gamma1 = s(0.35) if low else 0.0
    gamma2 = s(0.8) if low else 0.0
    gamma3 = 0.0 if low else s(0.17)
    gamma4 = s(0.75) if low else s(0.85)

    w = math.sqrt(1.0 + damping * damping)
    dr = math.sqrt(0.5 * w + 0.5)
    di = math.sqrt(0.5 * w - 0.5)
    a1 = a0 * r1 / r0
    a2 = a0 * r2 / r0
    a3 = a0 * r3 / r0

    horizontal = complex((8.0 - 8.0 * alpha * a0 * di) / (2.0 - nu),
                         (8.0 * damping + 8.0 * alpha * a0 * dr) / (2.0 - nu))

    p = gamma2 * a0
    jv = w + p * p + 2.0 * di * p
    vertical = complex(
        (4.0 - 4.0 * (a0 * (gamma3 * a0 + gamma4 * di) + gamma1 * p * p * (w + p * di) / jv)) / (1.0 - nu),
        4.0 * (damping + gamma4 * a0 * dr + gamma1 * p * p * gamma2 * a0 * dr / jv) / (1.0 - nu))

    def rocking(ak):
        q = s(0.8) * ak
        jk = w + s(1.6) * di * ak + q * q
        re = (8.0 - 8.0 * (beta3 * ak * ak + beta * q * q * (w + s(0.8) * di * ak) / jk)) / (3.0 * (1.0 - nu))
        im = 8.0 * (damping + s(0.8) * dr * beta * q * q * ak / jk) / (3.0 * (1.0 - nu))
        return complex(re, im)

    st = s(0.687) * a3
    jt = w + st * st + s(1.374) * a3 * di
    torsion = complex(5.333333333333333 - 2.266666730244954 * st * st * (s(0.687) * a3 * di + w) / jt,
                      5.333333333333333 * (damping + 0.2919749982595441 * dr * st * st * a3 / jt))

    result = [horizontal, vertical, rocking(a1), rocking(a2), torsion]
    return [complex(s(z.real), s(z.imag)) for z in result]


def stratum_footing_impedance(omega, e, h, nu, damping, gamma, vs, g, radii):
    """Seven dimensional impedances of a footing embedded to depth e in a stratum
    of depth h: horizontal, vertical, y with rotation about x, x with rotation
    about y, rocking about x and y, torsion. radii = (R0, Rv, Rrx, Rry, Rt)."""
    r0, rv, rrx, rry, rt = radii
    f = omega * 0.15915507152579872
    shear = vs * vs * gamma / g
    vp = math.sqrt((2.0 * shear + 2.0 * nu * shear / (1.0 - 2.0 * nu)) * g / gamma)
    w = f * h / (0.25 * vs)
    v = f * h / (0.25 * vp)
    a0 = omega * r0 / vs
    ax = omega * rrx / vs
    ay = omega * rry / vs
    at = omega * rt / vs

    if w <= 1.0:
        ch = s(0.325) * w * damping / (w * w * (damping - 1.0) + 1.0)
        ct = s(0.23076925) * ch
    else:
        ch = s(0.6)
        ct = s(0.3) * at * at / (at * at + 2.0)
    if v <= 1.0:
        cx = s(0.25) * v * damping / (v * v * (damping - 1.0) + 1.0)
        cy = cx
        cv = s(1.34) * cx
    else:
        cx = s(0.3) * ax * ax / (ax * ax + 1.0)
        cy = s(0.3) * ay * ay / (ay * ay + 1.0)
        cv = s(0.85)

    def rocking_factor(a):
        if nu >= s(0.45) or a < s(2.5):
            return 1.0 - s(0.2) * a
        return s(0.5)

    kx = rocking_factor(ax)
    ky = rocking_factor(ay)
    kt = s(0.6) if at >= 3.0 else 1.0 - s(0.133) * at

    kh = (8.0 * shear * r0 / (2.0 - nu) * (1.0 + r0 / (2.0 * h)) * (1.0 + 2.0 * e / (3.0 * r0))
          * (1.0 + 1.25 * e / h))
    kv = (4.0 * shear * rv / (1.0 - nu) * (1.0 + s(1.28) * rv / h) * (1.0 + s(0.47) * e / rv)
          * (1.0 + (s(0.85) - s(0.28) * e / rv) * e / (h * (1.0 - e / h))))
    khx = (s(0.4) * e / rrx - s(0.03)) * rrx * kh
    khy = (s(0.4) * e / rry - s(0.03)) * rry * kh

    def rocking_static(r):
        return (8.0 * shear * r ** 3 / (3.0 * (1.0 - nu)) * (1.0 + r / (6.0 * h)) * (1.0 + 2.0 * e / r)
                * (1.0 + s(0.7) * e / h))

    krx = rocking_static(rrx)
    kry = rocking_static(rry)
    kts = 16.0 / 3.0 * shear * rt ** 3 * (1.0 + s(2.67) * e / rt)

    d = s(damping)
    m = s(ch * a0)
    n = s(a0 * cv)
    translation = complex(1.0 - m * d, d + m)

    def dynamic(k, c):
        k = s(k)
        c = s(c)
        return complex(k - c * d, k * d + c)

    return [kh * translation,
            kv * complex(1.0 - n * d, d + n),
            # The side resistance of the embedment acts above the base: a
            # displacement along y pairs with a negative rotation about x.
            -khx * translation,
            khy * translation,
            krx * dynamic(kx, ax * cx),
            kry * dynamic(ky, ay * cy),
            kts * dynamic(kt, at * ct)]
