// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "analysis/kbeta_ratio.h"

namespace quarvel {

// Three pieces chosen by e: a fifth-degree polynomial below 5.41, a fourth-degree one below 12,
// and a rational function from 12 up; a boundary value takes the upper piece.
double KBetaRatio(double e)
{
    if (e < 5.41)
        return 0.55141 - 0.96284 * e + 0.61866 * e * e - 0.17341 * e * e * e +
               0.02258 * e * e * e * e - 0.001122 * e * e * e * e * e;
    if (e < 12.0)
        return -0.19188 + 0.17728 * e - 0.03503 * e * e + 0.002966 * e * e * e -
               0.0000895792 * e * e * e * e;
    return (0.01912 * e + 0.0573) / (0.05724 * e + 1.0);
}

} // namespace quarvel
