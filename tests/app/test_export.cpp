// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/export_controller.h"
#include "app/mca_main.h"
#include "base/clock.h"
#include "detector/simulator_driver.h"
#include "display/chart_view.h"
#include "display/mca_prop.h"
#include "spectra/curve_store.h"
#include "support/scripted_prompts.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>

using namespace quarvel;

namespace {

// Result of one external reader run; exitCode stays -1 when the program could not start or did not
// exit normally, so a comparison with 0 fails in those cases too.
struct ToolRun {
    int exitCode = -1;
    QString out;
};

// Runs one of the independent readers of the exported formats; they come
// with tools/deps.sh.
ToolRun runTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    // A reader that does not start within 30 seconds records a failure here and returns the
    // default ToolRun, whose -1 makes the caller's own exit-code check fail as well.
    if (!process.waitForStarted(30000)) {
        ADD_FAILURE() << program.toStdString() << " is missing: run tools/deps.sh";
        return {};
    }
    process.waitForFinished(30000);
    // A crash gives -1 instead of whatever exit code Qt reports; only standard output is kept, as
    // pdfinfo prints its fields there.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput())};
}

QString readText(const QString& path)
{
    QFile f(path);
    // An unreadable file reads as an empty string, so the later contains checks fail instead of
    // the test stopping.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Each test gets a fresh window and two separate temporary directories: one for settings, one for
// the exported files, so an empty export directory means nothing was written.
struct ExportTest : ::testing::Test {
    ScriptedPrompts prompts;
    ManualClock clock;
    QTemporaryDir settingsDir;
    QTemporaryDir dir;
    SimulatorDriver detector{clock, SimulatorConfig{}};
    TForm1 form{{prompts, clock, detector, settingsDir.path() + QLatin1Char('/')}};
    ExportController& control = form.exportControl();
    QString curveColor;

    ExportTest()
    {
        // Returning 0 from the hook keeps the properties dialog from blocking when the window
        // opens it.
        form.FormProp()->setExecHook([](TFormProp&) { return 0; });
        for (QTimer* t : {&form.tmConnect(), &form.tmUpdate(), &form.tmDraw(),
                          &form.tmCursorCoord(), &form.tmAuto()})
            t->stop();
        // A fixed window size gives the chart a known size that the bitmap exports must reproduce.
        form.resize(941, 460);
        form.show();
        form.mnNewFileClick();
        // One measured curve with a peak that reaches into the plot.
        CurveStore& store = form.store();
        store.CreateNewSpectrum(QLatin1Char('N'));
        const int c = store.count() - 1;
        for (int k = 0; k < store.chanNum; ++k)
            store.setY(c, k, 100.0 + 800.0 * std::exp(-std::pow((k - 1000) / 40.0, 2)));
        form.Chart1()->repaintNow();
        // The pen colour of the curve's graph, read after a repaint, identifies the curve inside
        // the vector exports.
        curveColor = form.Chart1()->curveGraph(c)->pen().color().name();
        // Prompts raised during setup are dropped so each test sees only its own.
        prompts.clear();
    }

    QString path(const QString& name) const { return dir.filePath(name); }

    // Export Graph with `typed` entered and filter entry `filter` chosen.
    void exportAs(const QString& typed, int filter)
    {
        // The hook stands in for the file dialog: it checks the title and the first filter entry,
        // then answers with the typed name and the filter index.
        control.setPictureDialogHook(
            [&](const QString& title,
                const QStringList& filters) -> std::optional<ExportController::PictureChoice> {
                EXPECT_EQ(title, QStringLiteral("Grafik exportieren"));
                EXPECT_EQ(filters.value(0), QStringLiteral("Bitmaps (*.bmp)"));
                return ExportController::PictureChoice{typed, filter};
            });
        form.mnExportPageClick();
    }
};

TEST_F(ExportTest, EveryFormatIsWrittenAndReadBackByAnIndependentReader)
{
    const QSize chart = form.Chart1()->size();
    const QString bottomTitle = form.Chart1()->xAxis->label();
    ASSERT_FALSE(bottomTitle.isEmpty());
    const QString typed = path(QStringLiteral("plot.emf"));

    // The bitmap filter wins over the typed extension.
    exportAs(typed, 0);
    ASSERT_FALSE(QFile::exists(typed));
    QImageReader bmp(path(QStringLiteral("plot.bmp")));
    EXPECT_EQ(bmp.format(), "bmp");
    EXPECT_EQ(bmp.size(), chart);

    exportAs(typed, 3);
    QImageReader png(path(QStringLiteral("plot.png")));
    EXPECT_EQ(png.format(), "png");
    EXPECT_EQ(png.size(), chart);

    // Enhanced metafile: curves, axes and labels come back as vector records.
    exportAs(typed, 2);
    const QString emfSvg = path(QStringLiteral("emf.svg"));
    // The metafile is converted to SVG by an outside converter so its text and colours can be
    // searched.
    ASSERT_EQ(runTool(QStringLiteral("emf2svg-conv"),
                      {QStringLiteral("-i"), path(QStringLiteral("plot.emf")), QStringLiteral("-o"),
                       emfSvg})
                  .exitCode,
              0);
    const QString emf = readText(emfSvg);
    EXPECT_TRUE(emf.contains(bottomTitle));
    EXPECT_TRUE(emf.contains(QStringLiteral("Counts")));
    EXPECT_TRUE(emf.contains(QStringLiteral("N1")));
    // Compared without case, as the converter may write the hex colour in another case than
    // QColor::name.
    EXPECT_TRUE(emf.contains(curveColor, Qt::CaseInsensitive)) << curveColor.toStdString();

    // A name typed without an extension gets the filter's .wmf added.
    exportAs(path(QStringLiteral("plot")), 1);
    const QString wmfSvg = path(QStringLiteral("wmf.svg"));
    ASSERT_EQ(runTool(QStringLiteral("wmf2svg"),
                      {QStringLiteral("-o"), wmfSvg, path(QStringLiteral("plot.wmf"))})
                  .exitCode,
              0);
    const QString wmf = readText(wmfSvg);
    EXPECT_TRUE(wmf.contains(bottomTitle));
    EXPECT_TRUE(wmf.contains(QStringLiteral("Counts")));
    // More than 20 polylines shows the drawing came back as vector lines, not one embedded image.
    EXPECT_GT(wmf.count(QStringLiteral("<polyline")), 20);

    exportAs(typed, 4);
    const QString svgFile = path(QStringLiteral("plot.svg"));
    // Rendering the SVG with rsvg-convert checks that another reader accepts it and gives back the
    // chart's size.
    EXPECT_EQ(runTool(QStringLiteral("rsvg-convert"),
                      {QStringLiteral("-o"), path(QStringLiteral("svg.png")), svgFile})
                  .exitCode,
              0);
    QImageReader rendered(path(QStringLiteral("svg.png")));
    // The drawing's size goes through millimetres: a pixel either way.
    EXPECT_LE(std::abs(rendered.size().width() - chart.width()), 1);
    EXPECT_LE(std::abs(rendered.size().height() - chart.height()), 1);
    const QString svg = readText(svgFile);
    EXPECT_TRUE(svg.contains(QStringLiteral("stroke=\"") + curveColor + QLatin1Char('"')))
        << "the curve is in the drawing";
    EXPECT_TRUE(svg.contains(bottomTitle));

    exportAs(typed, 5);
    const ToolRun pdf = runTool(QStringLiteral("pdfinfo"), {path(QStringLiteral("plot.pdf"))});
    EXPECT_EQ(pdf.exitCode, 0);
    // pdfinfo pads its field names with spaces, hence the exact spacing in these strings.
    EXPECT_TRUE(pdf.out.contains(QStringLiteral("Pages:           1")));
    EXPECT_TRUE(pdf.out.contains(QStringLiteral("Title:           Chart1")));

    // A successful export of every format raises no prompt at all.
    EXPECT_TRUE(prompts.shown().empty());
}

TEST_F(ExportTest, CancelWritesNothingAndAWriteErrorIsShown)
{
    control.setPictureDialogHook(
        [](const QString&, const QStringList&) -> std::optional<ExportController::PictureChoice> {
            return std::nullopt;
        });
    form.mnExportPageClick();
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
    EXPECT_TRUE(prompts.shown().empty());

    // The directory "missing" does not exist, so each listed format fails to write and must show
    // exactly one error naming the path.
    for (int filter : {0, 1, 2, 4, 5}) {
        prompts.clear();
        exportAs(path(QStringLiteral("missing/plot")), filter);
        ASSERT_EQ(prompts.shown().size(), 1u) << filter;
        EXPECT_EQ(prompts.shown()[0].kind, QStringLiteral("error"));
        EXPECT_TRUE(prompts.shown()[0].text.contains(QStringLiteral("missing/plot")));
    }
}

TEST_F(ExportTest, PrintsLandscapeAndGivesTheChosenOrientationBack)
{
    const QString pdf = path(QStringLiteral("printed.pdf"));
    form.sbZoom()->setChecked(true);
    form.flags().toolsIdle = true;
    // The dialog picks portrait A4; the printout is still landscape, and the portrait choice must
    // be on the printer afterwards.
    control.setPrintDialogHook([&](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setPageOrientation(QPageLayout::Portrait);
        return true;
    });
    form.mnPrintClick();

    EXPECT_EQ(control.printer().pageLayout().orientation(), QPageLayout::Portrait);
    EXPECT_FALSE(form.sbZoom()->isChecked());
    const ToolRun info = runTool(QStringLiteral("pdfinfo"), {pdf});
    EXPECT_EQ(info.exitCode, 0);
    EXPECT_TRUE(info.out.contains(QStringLiteral("Title:           Chart1")));
    // A4 is 595 x 842 points, so 842 x 595 means the page was printed landscape.
    EXPECT_TRUE(info.out.contains(QStringLiteral("842 x 595 pts"))) << info.out.toStdString();

    // A cancelled dialog prints nothing but still releases the zoom button.
    QFile::remove(pdf);
    form.sbZoom()->setChecked(true);
    form.flags().toolsIdle = true;
    // Returning false stands for the user cancelling the print dialog.
    control.setPrintDialogHook([](QPrinter&) { return false; });
    form.mnPrintClick();
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_FALSE(form.sbZoom()->isChecked());
}

TEST_F(ExportTest, BusyToolsBlockBothCommands)
{
    // With a tool waiting for input both commands must return before showing any dialog, which the
    // flag set by the hooks would reveal.
    form.flags().toolsIdle = false;
    bool asked = false;
    // The assignment sets the flag and also yields true as the dialog's answer.
    control.setPrintDialogHook([&](QPrinter&) { return asked = true; });
    control.setPictureDialogHook(
        [&](const QString&, const QStringList&) -> std::optional<ExportController::PictureChoice> {
            asked = true;
            return std::nullopt;
        });
    form.mnPrintClick();
    form.mnExportPageClick();
    EXPECT_FALSE(asked);
}

TEST_F(ExportTest, CommandLineExportExitStatuses)
{
    const QString spectrum = QStringLiteral(QUARVEL_TEST_DATA "/files/one_curve_256.mca");
    struct Case {
        QString out;
        QString file;
        int status;
    };
    // Status 0 for a written SVG, 1 for an absent input file or an output directory that does not
    // exist, 2 for a .jpg output.
    const Case cases[] = {
        {path(QStringLiteral("cli.svg")), spectrum, 0},
        {path(QStringLiteral("cli.emf")), path(QStringLiteral("absent.mca")), 1},
        {path(QStringLiteral("no/such/dir/cli.png")), spectrum, 1},
        {path(QStringLiteral("cli.jpg")), spectrum, 2},
    };
    for (const Case& c : cases) {
        QString errors;
        EXPECT_EQ(exportFromCommandLine(form, c.out, c.file, errors), c.status)
            << c.out.toStdString();
        // An error text is expected exactly when the status is not 0.
        EXPECT_EQ(errors.isEmpty(), c.status == 0) << errors.toStdString();
    }
    // The SVG written from the command line must render with rsvg-convert as well.
    EXPECT_EQ(runTool(QStringLiteral("rsvg-convert"),
                      {QStringLiteral("-o"), path(QStringLiteral("cli.png")),
                       path(QStringLiteral("cli.svg"))})
                  .exitCode,
              0);
}

} // namespace
