// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "peaks/element_identification.h"

namespace quarvel {

std::vector<CandidateLine> CandidateLines(double, double, std::span<const FoundPeak>)
{
    return {};
}

Identification IdentifyElements(const PeakSearchResult& found)
{
    Identification id;
    id.explanations.resize(found.peaks.size());
    return id;
}

} // namespace quarvel
