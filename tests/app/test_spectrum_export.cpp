// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
// File/Export Spectrum... on the main window: where it sits, what it asks and
// what it writes; an exported SPE file opens again.
#include "acquisition/window_bench.h"
#include "analysis/calibration.h"
#include "spectra/curve_store.h"
#include "spectra/mca_file.h"

#include <QFile>
#include <QMenu>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quarvel;

namespace {

struct SpectrumExport : ::testing::Test, WindowBench {
    QTemporaryDir dir;

    SpectrumExport()
    {
        form.mnNewFileClick();
        prompts.clear();
    }

    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    void addCurve(double step)
    {
        store().CreateNewSpectrum(QLatin1Char('N'));
        const int c = store().count() - 1;
        store().setSlot(c, TElapsed, QStringLiteral("60"));
        for (int k = 0; k < store().chanNum; ++k)
            store().setY(c, k, k * step);
    }

    static SpectrumDocument read(const QString& file)
    {
        const SpectrumReadResult r = loadSpectrumFile(file);
        EXPECT_TRUE(r.ok()) << file.toStdString() << ": " << r.error.detail.toStdString();
        return r.ok() ? *r.document : SpectrumDocument{};
    }
};

TEST_F(SpectrumExport, SitsRightAfterExportGraph)
{
    const auto* file = qobject_cast<QMenu*>(form.mnExportPage->parent());
    ASSERT_TRUE(file);
    const QList<QAction*> items = file->actions();
    const qsizetype graph = items.indexOf(form.mnExportPage);
    ASSERT_GE(graph, 0);
    ASSERT_LT(graph + 1, items.size());
    EXPECT_EQ(items[graph + 1], form.mnExportSpectrum);
    EXPECT_EQ(form.mnExportSpectrum->text().remove(QLatin1Char('&')),
              QStringLiteral("Export Spectrum..."));
}

TEST_F(SpectrumExport, SeveralCurvesAskWhichOneGoesIntoTheSpeFile)
{
    addCurve(1.0);
    addCurve(2.0);
    prompts.fileName(path("out")); // no extension: SPE
    prompts.choose(0);
    form.mnExportSpectrumClick();

    ASSERT_EQ(prompts.shown().size(), 2u);
    EXPECT_EQ(prompts.shown()[0].kind, QStringLiteral("save"));
    EXPECT_EQ(prompts.shown()[0].title, QStringLiteral("Export Spectrum"));
    const ScriptedPrompts::Shown& choice = prompts.shown()[1];
    EXPECT_EQ(choice.kind, QStringLiteral("choice"));
    EXPECT_EQ(choice.title, QStringLiteral("Export Spectrum"));
    EXPECT_EQ(choice.text, QStringLiteral("Which spectrum goes into the file?"));
    EXPECT_EQ(choice.items, (QStringList{QStringLiteral("N1"), QStringLiteral("N2")}));
    EXPECT_EQ(choice.buttons, (QStringList{QStringLiteral("OK"), QStringLiteral("Cancel")}));

    const SpectrumDocument d = read(path("out.spe"));
    ASSERT_EQ(d.curves.size(), 1u);
    EXPECT_EQ(d.curves[0].title, QStringLiteral("N1"));
    EXPECT_EQ(d.curves[0].counts, store().curve(0).y);

    // The file opens again, in the energy view of its calibration.
    form.mnNewFileClick();
    prompts.fileName(path("out.spe"));
    form.mnOpenClick();
    ASSERT_EQ(store().count(), 1);
    EXPECT_EQ(store().title(0), QStringLiteral("N1"));
    EXPECT_EQ(store().slot(0, TElapsed), QStringLiteral("60"));
    EXPECT_TRUE(form.calibration().calAsE);
    EXPECT_NEAR(store().curve(0).x[0], form.calibration().energyOf(1), 1e-12);
}

TEST_F(SpectrumExport, WhatIsAskedAndWritten)
{
    struct Case {
        const char* name;
        int curves;
        const char* file;
        int choose;          // -1 cancels; -2 none scripted
        QStringList kinds;   // the boxes shown, in order
        const char* written; // nullptr: nothing is written
        QByteArray writtenStart;
    };
    const Case cases[] = {
        {"cancelled choice", 2, "a.spe", -1, {"save", "choice"}, nullptr, {}},
        {"cancelled file dialog", 2, "", -2, {"save"}, nullptr, {}},
        {"one curve asks nothing", 1, "b.spe", -2, {"save"}, "b.spe", "$SPEC_ID:\r\nN1\r\n"},
        {"CSV holds every curve", 2, "c.csv", -2, {"save"}, "c.csv", "channel,energy_keV,N1,N2\n"},
        {"no curves", 0, "d.spe", -2, {"message"}, nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        form.mnNewFileClick();
        for (int i = 0; i < c.curves; ++i)
            addCurve(1.0);
        prompts.clear();
        prompts.fileName(*c.file ? path(c.file) : QString());
        if (c.choose >= -1)
            prompts.choose(c.choose);
        form.mnExportSpectrumClick();
        QStringList kinds;
        for (const ScriptedPrompts::Shown& s : prompts.shown())
            kinds << s.kind;
        EXPECT_EQ(kinds, c.kinds);
        if (c.curves == 0) {
            EXPECT_EQ(prompts.lastText(), QStringLiteral("There is no data to save!"));
        }
        if (!c.written) {
            EXPECT_FALSE(*c.file && QFile::exists(path(c.file)));
            continue;
        }
        QFile f(path(c.written));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(f.readAll().startsWith(c.writtenStart));
    }
}

} // namespace
