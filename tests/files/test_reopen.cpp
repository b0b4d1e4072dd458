// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
// A file the program wrote, opened into an empty window and saved again, gives
// the same bytes: no title, time or curve changes on the way.
#include "spectra/curve_store.h"
#include "spectra/mca_file.h"
#include "spectra/spectrum_open.h"
#include "support/scripted_prompts.h"
#include "values/calibration.h"
#include "values/settings.h"

#include <gtest/gtest.h>

#include <functional>

using namespace quarvel;

namespace {

// Each case builds curves in a writer Program, saves them as MC2 bytes, opens those bytes into a
// second, empty Program and expects that Program's own save to match byte for byte, with the store
// not marked changed. A Program holds the prompts, settings and calibration that its CurveStore is
// built from, so they must stay declared before the store, since members are initialised in
// declaration order. The axes travel with the file: open replaces them with what
// applySpectrumDocument returns, and save writes whatever axes are held then.
struct Program {
    ScriptedPrompts prompts;
    Settings settings;
    EnergyCalibration calibration;
    CurveStore store{prompts, settings, calibration};
    FileAxes axes{0, 64, 0, 1000, false};

    // Set before any curve is added, so every curve made by add has 8 channels.
    Program() { store.chanNum = 8; }

    int add(QChar kind, const QString& title, const QString& elapsed, const QString& full)
    {
        EXPECT_TRUE(store.CreateNewSpectrum(kind));
        // The curve just created is the last one in the store.
        const int c = store.count() - 1;
        // With an empty title the curve keeps the title the store gave it.
        if (!title.isEmpty())
            store.setTitle(c, title);
        store.setSlot(c, TElapsed, elapsed);
        store.setSlot(c, TFull, full);
        // Counts differ from curve to curve: curve 1, channel 3 holds 2 * 3 + 0.5 = 6.5, so two
        // curves swapped on the way would change the bytes.
        for (int k = 0; k < store.chanNum; ++k)
            store.setY(c, k, (c + 1) * k + 0.5);
        return c;
    }

    QByteArray save() const
    {
        return writeMc2(documentFromStore(store, calibration, settings, axes));
    }

    void open(const QByteArray& bytes)
    {
        const SpectrumReadResult read = readSpectrum(bytes);
        // An ASSERT in this void helper only returns from open, so the test goes on and the byte
        // comparison fails instead.
        ASSERT_TRUE(read.ok()) << read.error.detail.toStdString();
        const OpenOutcome outcome =
            applySpectrumDocument(*read.document, store, calibration, settings, axes);
        ASSERT_TRUE(outcome.refused.isEmpty());
        // Keeps the axes read from the file, so the next save writes them back.
        axes = outcome.axes;
    }
};

TEST(Reopen, SavingAnOpenedFileGivesTheSameBytes)
{
    const struct {
        const char* name;
        std::function<void(Program&)> make;
    } cases[] = {
        {"renamed measured curve",
         [](Program& p) {
             const int c = p.add('N', QStringLiteral("Sample A"), "120", "300");
             p.store.setSlot(c, Comment, QStringLiteral("stopped early"));
         }},
        {"curve opened from SPE",
         [](Program& p) {
             // The writer's first curve comes from an SPE file, with 8 counts for the 8 channels.
             p.open("$SPEC_ID:\r\nEu-152 source\r\n$MEAS_TIM:\r\n95 100\r\n"
                    "$DATA:\r\n0 7\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n");
         }},
        {"one curve corrected twice",
         [](Program& p) {
             p.add('N', {}, "60", "60");
             // Two curves with the same title must each keep it.
             p.add('N', QStringLiteral("N1,cor."), "60", "60");
             p.add('N', QStringLiteral("N1,cor."), "60", "60");
         }},
        {"components kept with the fit",
         [](Program& p) {
             p.settings.SaveGauss = true;
             p.add('N', {}, "60", "60");
             p.add('F', {}, "0", "0");
             p.add('G', {}, "0", "0");
             p.add('G', {}, "0", "0");
             // Reset to zero only after the fit and its two components exist.
             p.store.fitCompCount = 0;
         }},
        {"titles from outside",
         [](Program& p) {
             p.add('x', QStringLiteral("Gd"), "10", "20");
             p.add('x', QStringLiteral("Empty cup"), "30", "40");
             p.add('x', QStringLiteral("Math7"), "0", "0");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a new writer and a new reader, so nothing carries over between
        // cases.
        Program writer;
        c.make(writer);
        const QByteArray first = writer.save();

        Program reader;
        reader.open(first);
        // Opening a file alone must not count as an edit.
        EXPECT_FALSE(reader.store.dataChanged);
        EXPECT_EQ(reader.save(), first);
    }
}

} // namespace
