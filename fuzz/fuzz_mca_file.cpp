// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Spectrum files are outside bytes: whatever they hold, Open's readers give a
// usable document or an error, and a document written in the current layout
// reads back and is written again the same.
#include "spectra/mca_file.h"

#include <cstdint>
#include <cstdlib>

namespace {

using namespace quarvel;

void check(bool ok)
{
    if (!ok)
        std::abort();
}

void checkUsable(const SpectrumDocument& d, const ReadOptions& options)
{
    check(d.channels >= MinFileChannels && d.channels <= MaxFileChannels);
    check(int(d.curves.size()) <= options.freePlaces);
    for (const SpectrumCurveRecord& c : d.curves) {
        check(c.counts.size() == std::size_t(d.channels));
        if (c.hasDisplaySlots)
            for (int n = 4; n <= 8; ++n)
                check(c.displayIndex(n).has_value());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    ReadOptions options;
    options.freePlaces = 12;
    options.asciiChannels = 256;
    SpectrumReadResult read = readSpectrum(bytes, options);
    if (!read.ok()) {
        check(!read.error.detail.isEmpty());
        return 0;
    }
    SpectrumDocument& d = *read.document;
    checkUsable(d, options);

    // The older layout and text carry no display slots: the store gives new
    // curves the values of their creation.
    for (SpectrumCurveRecord& c : d.curves)
        if (!c.hasDisplaySlots)
            c.slotTexts = {c.slot(2), c.slot(3), "0", "0", "0", "0", "4"};
    const QByteArray written = writeMc2(d);
    const SpectrumReadResult again = readMc2(written, options);
    check(again.ok());
    checkUsable(*again.document, options);
    check(writeMc2(*again.document) == written);
    return 0;
}
