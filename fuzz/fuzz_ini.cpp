// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Settings files are outside bytes: whatever they hold, reading gives usable
// values, and what is written from them reads back the same.
#include "settings/ini_document.h"
#include "settings/mca_init.h"
#include "values/calibration.h"
#include "values/settings.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

using namespace quarvel;

// The outputs of one load, held together so that a load of the written settings can be compared
// with the first one.
struct Values {
    Settings s;
    int chanNum = 0;
    EnergyCalibration cal;
};

// Runs LoadSession and then LoadDialogSettings on the same document into fresh Values; both loads
// in the round trip go through this same order.
Values load(const IniDocument& ini, const QLocale& locale)
{
    Values v;
    LoadSession(ini, v.s, v.chanNum, v.cal, locale);
    LoadDialogSettings(ini, v.s, v.chanNum);
    return v;
}

// A failed condition aborts, which the fuzzer records as a crashing input.
void check(bool ok)
{
    if (!ok)
        std::abort();
}

// Whatever the input, loading must give values in the ranges the rest of the program relies on: a
// channel count that has an entry among the channel choices, a window state of 0 to 2, a positive
// size, a finite calibration and axis ranges whose minimum lies below their maximum.
void checkUsable(const Values& v)
{
    check(v.chanNum >= MinChanNum && v.chanNum <= MaxChanNum);
    check(v.s.WindowState >= 0 && v.s.WindowState <= 2);
    check(v.s.Width > 0 && v.s.Height > 0);
    check(std::isfinite(v.cal.slope()) && std::isfinite(v.cal.offset()));
    check(v.s.Xmin < v.s.Xmax && v.s.Ymin < v.s.Ymax);
    check(std::isfinite(v.s.Sigma) && std::isfinite(v.s.Fano));
    const int item = channelIndexOf(v.chanNum);
    check(item >= 0 && item < ChannelChoices);
}

// Written values carry 15 significant digits.
bool close(double a, double b)
{
    // Relative tolerance with a floor of 1: for b = 1000, a may differ by up to 1e-10; near zero
    // the allowed gap stays 1e-13.
    return std::abs(a - b) <= 1e-13 * std::max(1.0, std::abs(b));
}

// Integers and flags must match exactly; doubles only within close, since writing rounds them.
void checkSame(const Values& a, const Values& b)
{
    check(a.chanNum == b.chanNum && a.s.WindowState == b.s.WindowState && a.s.Top == b.s.Top &&
          a.s.Width == b.s.Width && a.s.TFull_Default == b.s.TFull_Default &&
          a.s.RedrawInterval == b.s.RedrawInterval && a.s.MaxFitT == b.s.MaxFitT &&
          a.s.DirectStart == b.s.DirectStart && a.s.Grid == b.s.Grid &&
          a.cal.calAsE == b.cal.calAsE && a.s.log == b.s.log);
    check(close(a.cal.n1, b.cal.n1) && close(a.cal.n2, b.cal.n2) && close(a.cal.E1, b.cal.E1) &&
          close(a.cal.E2, b.cal.E2) && close(a.s.Xmin, b.s.Xmin) && close(a.s.Xmax, b.s.Xmax) &&
          close(a.s.Ymin, b.s.Ymin) && close(a.s.Ymax, b.s.Ymax) && close(a.s.Sigma, b.s.Sigma) &&
          close(a.s.Fano, b.s.Fano));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const IniDocument ini =
        IniDocument::parse(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    // Each input is run in the C locale and in a German one, whose decimal separator is a comma,
    // so reading and writing must agree within either convention.
    for (const QLocale& locale : {QLocale::c(), QLocale(QLocale::German, QLocale::Germany)}) {
        const Values first = load(ini, locale);
        checkUsable(first);
        // Writing starts from the parsed input document, and the serialized text is parsed again
        // as new bytes before the second load.
        const IniDocument written = IniDocument::parse(
            WriteSettings(ini, first.s, first.chanNum, first.cal, locale).serialize());
        checkSame(load(written, locale), first);
    }
    return 0;
}
