// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
// IAEA SPE files are outside bytes: whatever they hold, the reader gives one
// bounded curve or an error, and a spectrum it read is written and read back
// the same.
#include "spectra/spe_file.h"

#include <cstdint>
#include <cstdlib>

namespace {

using namespace quarvel;

void check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const SpectrumReadResult read = readSpe(bytes);
    if (!read.ok()) {
        check(!read.error.detail.isEmpty());
        return 0;
    }
    const SpectrumDocument& d = *read.document;
    check(d.channels >= MinFileChannels && d.channels <= MaxFileChannels);
    check(d.curves.size() == 1);
    check(d.curves[0].counts.size() == std::size_t(d.channels));
    if (d.calibration)
        check(d.calibration->n2 > d.calibration->n1 && d.calibration->E2 != d.calibration->E1);

    const SpeReadResult parsed = parseSpe(bytes);
    check(parsed.spectrum.has_value());
    const QByteArray written = writeSpe(*parsed.spectrum);
    const SpeReadResult again = parseSpe(written);
    check(again.spectrum.has_value());
    check(writeSpe(*again.spectrum) == written);
    return 0;
}
