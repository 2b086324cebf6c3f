"""Head impedances of a vertical pile cut into one exact continuous segment per
layer, without side soil, with a disc below the tip: the segment matrices are
assembled into the full dense system of every node (head included) and the
system is condensed statically onto the head degrees of freedom."""
import cmath

import numpy as np

from .footing import disc_impedance
from .precision import single as s


def _rod(stiffness, mass_term, length):
    """2x2 dynamic stiffness of an axial rod (or a torsional shaft)."""
    lam = cmath.sqrt(mass_term / stiffness)
    phi = lam * length
    ka = stiffness * phi * cmath.cos(phi) / (length * cmath.sin(phi))
    kb = -stiffness * phi / (length * cmath.sin(phi))
    return np.array([[ka, kb], [kb, ka]])


def _beam(ei, kappa, axial, a, b, h):
    """4x4 dynamic stiffness of a Timoshenko beam-column segment in the order
    (w top, psi top, w bottom, psi bottom); a and b are the lateral and the
    rotational dynamic terms per unit length, axial the compressive force."""
    phi_ = 1.0 + kappa * (axial - b)
    bb = h * h * (kappa * a + (axial * (1.0 + kappa * axial) + b) / ei)
    q = 4.0 * h ** 4 * phi_ * a / ei
    delta = cmath.sqrt(bb * bb + q)
    mu1 = cmath.sqrt((bb + delta) / 2.0)
    mu2 = cmath.sqrt((delta - bb) / 2.0)
    al1 = mu1 * (1.0 - kappa * ei * mu2 * mu2 / (phi_ * h * h)) / (1.0 + kappa * axial)
    al2 = mu2 * (1.0 + kappa * ei * mu1 * mu1 / (phi_ * h * h)) / (1.0 + kappa * axial)
    c1, s1 = cmath.cos(mu1), cmath.sin(mu1)
    c2, s2 = cmath.cosh(mu2), cmath.sinh(mu2)
    pi_ = mu1 * mu2 / phi_
    sig = mu1 * mu1 + mu2 * mu2
    den = (al1 * al1 - al2 * al2) * s1 * s2 + 2.0 * pi_ * (c1 * c2 - 1.0)
    f = ei / (h * den)
    k11 = -f * sig * pi_ * (al2 * s2 * c1 + al1 * s1 * c2) / (h * h)
    k13 = f * sig * pi_ * (al1 * s1 + al2 * s2) / (h * h)
    k12 = f * pi_ * ((al2 * mu1 + al1 * mu2) * s1 * s2 + (al2 * mu2 - al1 * mu1) * (c1 * c2 - 1.0)) / h
    k23 = f * sig * pi_ * (c1 - c2) / h
    k22 = f * sig * (al1 * s2 * c1 - al2 * c2 * s1)
    k24 = f * sig * (al2 * s1 - al1 * s2)
    return np.array([[k11, k12, k13, -k23],
                     [k12, k22, k23, k24],
                     [k13, k23, k11, -k12],
                     [-k23, k24, -k12, k22]])


def _condense(k, head):
    """Dynamic stiffness of the whole system seen at the head degrees of freedom."""
    n = k.shape[0]
    free = [i for i in range(n) if i not in head]
    khh = k[np.ix_(head, head)]
    khf = k[np.ix_(head, free)]
    kff = k[np.ix_(free, free)]
    return khh - khf @ np.linalg.solve(kff, k[np.ix_(free, head)])


def single_pile_head_impedances(pile, soil, g, radii, inertias, omega):
    """(stiffness, damping) of the vertical, torsional, horizontal, coupling,
    rocking and pinned-head horizontal impedances. The layers carry no side
    soil (shear wave velocity zero), so the segments are free beams."""
    n = len(soil["thickness"])
    gp = pile["youngsModulus"] / (2.0 + 2.0 * pile["poissonRatio"])
    gb = soil["belowVs"] ** 2 * soil["belowUnitWeight"] / g
    rn = radii[-1]
    nub = soil["belowPoisson"]
    db = soil["belowDamping"]
    hh, hv, hr, _, ht = disc_impedance(rn * omega / soil["belowVs"], nub, db, rn, rn, rn, rn)
    if omega <= soil["cutoffVertical"]:
        if omega <= soil["cutoffHorizontal"]:
            hh = complex(hh.real, s(db * s(8.0 / (2.0 - nub))))
        hv = complex(hv.real, s(db * s(4.0 / (1.0 - nub))))

    eta = s(pile["materialDamping"])
    loss = complex(1.0, eta)
    axial = np.zeros((n + 1, n + 1), dtype=complex)
    torsion = np.zeros((n + 1, n + 1), dtype=complex)
    lateral = np.zeros((2 * n + 2, 2 * n + 2), dtype=complex)
    for i in range(n):
        h = soil["thickness"][i]
        area = pile["area"][i]
        m = area * pile["unitWeight"] / g
        jm = pile["torsionConst"][i] * pile["unitWeight"] / g
        ea = pile["youngsModulus"] * area * loss
        ei = pile["youngsModulus"] * inertias[i] * loss
        gj = gp * pile["torsionConst"][i] * loss
        kappa = pile["rigidityCoefficient"] / (gp * area)
        axial[i:i + 2, i:i + 2] += _rod(ea, m * omega ** 2, h)
        torsion[i:i + 2, i:i + 2] += _rod(gj, jm * omega ** 2, h)
        lateral[2 * i:2 * i + 4, 2 * i:2 * i + 4] += _beam(
            ei, kappa, pile["staticLoad"], m * omega ** 2, m * omega ** 2 * inertias[i] / area, h)
    axial[n, n] += gb * rn * hv
    torsion[n, n] += gb * rn ** 3 * ht
    lateral[2 * n, 2 * n] += gb * rn * hh
    lateral[2 * n + 1, 2 * n + 1] += gb * rn ** 3 * hr

    kv = _condense(axial, [0])[0, 0]
    kt = _condense(torsion, [0])[0, 0]
    head = _condense(lateral, [0, 1])
    khh = head[0, 0]
    kth = head[1, 0]
    ktt = head[1, 1]
    khp = khh - kth * kth / ktt
    return [(complex(k).real, complex(k).imag / omega) for k in (kv, kt, khh, kth, ktt, khp)]
