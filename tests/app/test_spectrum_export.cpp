// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
// File/Export Spectrum... on the main window: where it sits, what it asks and
// what it writes; an exported SPE file opens again.
#include "acquisition/window_bench.h"
#include "app/spectrum_export_controller.h"
#include "spectra/curve_store.h"
#include "spectra/mca_file.h"
#include "values/calibration.h"

#include <QFile>
#include <QMenu>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

using namespace quarvel;

namespace {

// Tests the main window's Export Spectrum command: where its menu item sits, which boxes and
// dialogs it shows, which file and extension it writes, and that an exported SPE file opens again.
// The fixture joins a gtest Test with WindowBench, whose form and scripted prompts feed a
// SpectrumExportController. Its save dialog is replaced by a hook that records each dialog's title
// and file types and returns the test's scripted choice. Each test queues prompt answers, calls
// exportAs, then checks prompts.shown(), dialogs and the files in the temporary directory.
struct SpectrumExport : ::testing::Test, WindowBench {
    // Every file a test writes or expects is named inside this directory through path(), so cases
    // never touch real files and everything goes away with the fixture.
    QTemporaryDir dir;
    // The window's command with its save dialog scripted.
    SpectrumExportController exporter{form.store(), form.calibration(), form.flags(),
                                      [this] { form.EndMeasurement(); }, prompts, &form};
    // What each save dialog showed: its title and file types.
    std::vector<std::pair<QString, QStringList>> dialogs;

    // Each test starts from an emptied window, and prompts.shown() counts only the boxes the test
    // itself causes.
    SpectrumExport()
    {
        form.mnNewFileClick();
        prompts.clear();
    }

    // Export Spectrum... with `typed` entered (empty: cancelled) and file type
    // `filter` chosen.
    void exportAs(const QString& typed, int filter = 0)
    {
        // The hook captures typed and filter by reference. The tests read dialogs right after this
        // call returns, so the hook runs inside mnExportSpectrumClick while both are still alive.
        exporter.setSaveDialogHook(
            [&](const QString& title, const QStringList& filters)
                -> std::optional<SpectrumExportController::SaveChoice> {
                // The dialog is recorded before the cancel check, so a cancelled dialog still
                // counts as shown.
                dialogs.emplace_back(title, filters);
                // An empty name stands for Cancel. The "cancelled file dialog" case passes
                // QString() and expects nothing written.
                if (typed.isEmpty())
                    return std::nullopt;
                return SpectrumExportController::SaveChoice{typed, filter};
            });
        exporter.mnExportSpectrumClick();
    }

    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    // Appends one curve titled with prefix N, so successive calls give N1, N2 and so on. It has
    // elapsed time 60 and counts k * step on channel k, so step 2.0 gives 0, 2, 4, ...
    void addCurve(double step)
    {
        store().CreateNewSpectrum(QLatin1Char('N'));
        // A new curve is appended last, so its index is count() - 1.
        const int c = store().count() - 1;
        store().setSlot(c, TElapsed, QStringLiteral("60"));
        for (int k = 0; k < store().chanNum; ++k)
            store().setY(c, k, k * step);
    }

    // On a failed load the error detail goes into the failure message. An empty document comes
    // back instead of dereferencing, so the caller's size assertion fails cleanly.
    static SpectrumDocument read(const QString& file)
    {
        const SpectrumReadResult r = loadSpectrumFile(file);
        EXPECT_TRUE(r.ok()) << file.toStdString() << ": " << r.error.detail.toStdString();
        return r.ok() ? *r.document : SpectrumDocument{};
    }
};

TEST_F(SpectrumExport, SitsRightAfterExportGraph)
{
    // The File menu is found as the parent of the Export Graph action. qobject_cast yields null if
    // that parent is not a QMenu, and the next line stops the test in that case.
    const auto* file = qobject_cast<QMenu*>(form.mnExportPage()->parent());
    ASSERT_TRUE(file);
    const QList<QAction*> items = file->actions();
    const qsizetype graph = items.indexOf(form.mnExportPage());
    ASSERT_GE(graph, 0);
    // Guards items[graph + 1] against reading past the end when Export Graph is the last item.
    ASSERT_LT(graph + 1, items.size());
    EXPECT_EQ(items[graph + 1], form.mnExportSpectrum());
    // Ampersands are mnemonic markers in action texts, so they are removed before comparing.
    EXPECT_EQ(form.mnExportSpectrum()->text().remove(QLatin1Char('&')),
              QStringLiteral("Export Spectrum..."));
}

TEST_F(SpectrumExport, SeveralCurvesAskWhichOneGoesIntoTheSpeFile)
{
    addCurve(1.0);
    addCurve(2.0);
    // Index 0 picks the first listed curve, N1, in the choice box that two curves bring up.
    prompts.choose(0);
    exportAs(path("out")); // no extension, the SPE type

    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].first, QStringLiteral("Export Spectrum"));
    ASSERT_EQ(prompts.shown().size(), 1u);
    const ScriptedPrompts::Shown& choice = prompts.shown()[0];
    EXPECT_EQ(choice.kind, QStringLiteral("choice"));
    EXPECT_EQ(choice.title, QStringLiteral("Export Spectrum"));
    EXPECT_EQ(choice.text, QStringLiteral("Which spectrum goes into the file?"));
    EXPECT_EQ(choice.items, (QStringList{QStringLiteral("N1"), QStringLiteral("N2")}));
    EXPECT_EQ(choice.buttons, (QStringList{QStringLiteral("OK"), QStringLiteral("Cancel")}));

    // The bare name "out" with the SPE type came out as out.spe.
    const SpectrumDocument d = read(path("out.spe"));
    ASSERT_EQ(d.curves.size(), 1u);
    EXPECT_EQ(d.curves[0].title, QStringLiteral("N1"));
    // Only the chosen curve is written. Its counts match curve 0, which was made with step 1.0 and
    // so holds 0, 1, 2, ...
    EXPECT_EQ(d.curves[0].counts, store().curve(0).y);

    // The file opens again, in the energy view of its calibration.
    form.mnNewFileClick();
    // Open runs its file dialog through the scripted prompts, which hand back this name.
    prompts.fileName(path("out.spe"));
    form.mnOpenClick();
    ASSERT_EQ(store().count(), 1);
    EXPECT_EQ(store().title(0), QStringLiteral("N1"));
    EXPECT_EQ(store().slot(0, TElapsed), QStringLiteral("60"));
    EXPECT_TRUE(form.calibration().calAsE);
    // The window numbers channels from 1 while SPE numbers them from 0. So the first point's x is
    // the energy of window channel 1.
    EXPECT_NEAR(store().curve(0).x[0], form.calibration().energyOf(1), 1e-12);
}

TEST_F(SpectrumExport, WhatIsAskedAndWritten)
{
    // One row per export. Each row gives the setup, the scripted answers, the boxes expected in
    // order, and the file name and leading bytes expected, or nullptr when nothing may be written.
    struct Case {
        const char* name;
        int curves;
        const char* file;
        int filter;          // the file type chosen: 0 SPE, 1 CSV
        const char* before;  // what the file held before, nullptr: no such file
        int choose;          // -1 cancels; -2 none scripted
        Answer replace;      // the answer to the question before replacing
        QStringList kinds;   // the boxes shown after the save dialog, in order
        const char* written; // nullptr: nothing is written
        QByteArray writtenStart;
    };
    const Case cases[] = {
        {"cancelled choice", 2, "a.spe", 0, nullptr, -1, Answer::No, {"choice"}, nullptr,
         {}},
        {"cancelled file dialog", 2, "", 0, nullptr, -2, Answer::No, {}, nullptr, {}},
        {"one curve asks nothing", 1, "b.spe", 0, nullptr, -2, Answer::No, {}, "b.spe",
         "$SPEC_ID:\r\nN1\r\n"},
        {"CSV holds every curve", 2, "c.csv", 1, nullptr, -2, Answer::No, {}, "c.csv",
         "channel,energy_keV,N1,N2\n"},
        {"the CSV type with a bare name", 2, "all", 1, nullptr, -2, Answer::No, {},
         "all.csv", "channel,energy_keV,N1,N2\n"},
        {"the SPE type takes the place of a typed .csv", 1, "d.csv", 0, nullptr, -2, Answer::No,
         {}, "d.spe", "$SPEC_ID:\r\nN1\r\n"},
        {"an existing file is kept on No", 2, "e", 1, "old", -2, Answer::No, {"question"},
         "e.csv", "old"},
        {"an existing file is replaced on Yes", 2, "f", 1, "old", -2, Answer::Yes,
         {"question"}, "f.csv", "channel,energy_keV,N1,N2\n"},
        {"no curves", 0, "g.spe", 0, nullptr, -2, Answer::No, {"message"}, nullptr, {}},
    };
    // Each case empties the window and the prompt and dialog records first. Files from earlier
    // cases stay in dir, which is why every case uses its own names.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        form.mnNewFileClick();
        for (int i = 0; i < c.curves; ++i)
            addCurve(1.0);
        // The old file is placed under the final name with extension, where the overwrite question
        // looks for it, not under the typed name.
        if (c.before) {
            QFile old(path(c.written));
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write(c.before);
        }
        prompts.clear();
        dialogs.clear();
        // -1 scripts a cancel of the choice box; -2 scripts nothing.
        if (c.choose >= -1)
            prompts.choose(c.choose);
        if (c.before)
            prompts.answer(c.replace, QuestionButtons::YesNo);
        // An empty file name becomes QString(), which the hook turns into a cancelled save dialog.
        exportAs(*c.file ? path(c.file) : QString(), c.filter);
        QStringList kinds;
        for (const ScriptedPrompts::Shown& s : prompts.shown())
            kinds << s.kind;
        EXPECT_EQ(kinds, c.kinds);
        // With curves there is exactly one save dialog, offering SPE at index 0 and CSV at index
        // 1, matching the filter numbers. With no curves, a message box appears before any dialog.
        if (c.curves > 0) {
            ASSERT_EQ(dialogs.size(), 1u);
            EXPECT_EQ(dialogs[0].second, (QStringList{QStringLiteral("IAEA SPE (*.spe)"),
                                                      QStringLiteral("CSV (*.csv)")}));
        } else {
            EXPECT_TRUE(dialogs.empty());
            EXPECT_EQ(prompts.lastText(), QStringLiteral("There is no data to save!"));
        }
        // The warning names the file without its directory and with the extension already applied:
        // for the typed "e" with the CSV type it says e.csv. A carriage return splits the two
        // sentences.
        if (c.before) {
            EXPECT_EQ(prompts.shown()[0].title, QStringLiteral("Quarvel Warning"));
            EXPECT_EQ(prompts.shown()[0].text,
                      QString::fromLatin1(c.written) +
                          QStringLiteral(" already exists.\rDo you want to replace it?"));
        }
        // When nothing is written, the typed name must not exist either. For example, the
        // cancelled choice must not leave an a.spe behind.
        if (!c.written) {
            EXPECT_FALSE(*c.file && QFile::exists(path(c.file)));
            continue;
        }
        QFile f(path(c.written));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // The check is a prefix match. For "kept on No" the old bytes "old" must still be there
        // unchanged.
        EXPECT_TRUE(f.readAll().startsWith(c.writtenStart));
        // None of the names the export could have used wrongly exist. For instance, bare "all"
        // with CSV gives only all.csv, and a typed d.csv with the SPE type gives only d.spe.
        for (const char* other : {"all", "all.spe", "d.csv", "e.spe", "f.spe"})
            EXPECT_FALSE(QFile::exists(path(other))) << other;
    }
}

TEST_F(SpectrumExport, ACurvedCalibrationIsNotedAfterOpen)
{
    // A hand-written SPE file with LF line endings and a three-term $MCA_CAL, which the window can
    // only show as a straight line.
    QFile f(path("curved.spe"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // 0.02 keV a channel and 1E-6 keV a channel squared over channels 0 to 4:
    // the closest line has the slope 0.02 + 2E-6 * 2, lies 1E-6 * (2 - 4) off
    // the constant term and misses by 1E-6 * 2^2 / 2.
    f.write("$SPEC_ID:\nN1\n$MCA_CAL:\n3\n0.5 0.02 1E-6\n$DATA:\n0 4\n5 6 7 8 9\n");
    // Closing flushes the bytes to disk before Open reads the file.
    f.close();
    prompts.fileName(path("curved.spe"));
    form.mnOpenClick();

    // Two boxes appear: the scripted open dialog, then the note about the curved calibration.
    ASSERT_EQ(prompts.shown().size(), 2u);
    EXPECT_EQ(prompts.shown()[0].kind, QStringLiteral("open"));
    EXPECT_EQ(prompts.shown()[1].kind, QStringLiteral("message"));
    EXPECT_EQ(prompts.shown()[1].text,
              QStringLiteral("The energy calibration of $MCA_CAL: is not a straight line. Quarvel "
                             "uses the straight line closest to it over channels 0 to 4, which "
                             "differs from it by up to 0.00000200 keV."));
    ASSERT_EQ(store().count(), 1);
    // The $DATA range 0 4 covers five channels, so five counts load.
    EXPECT_EQ(store().curve(0).y, (std::vector<double>{5, 6, 7, 8, 9}));
    EXPECT_TRUE(form.calibration().calAsE);
    // Channel number k is SPE channel k - 1.
    for (int k = 1; k <= 5; ++k)
        EXPECT_NEAR(form.calibration().energyOf(k), 0.5 - 2e-6 + 0.020004 * (k - 1), 1e-12) << k;
}

} // namespace
