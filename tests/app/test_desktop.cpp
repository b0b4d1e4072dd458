// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The conventions of a desktop program around the main window: keys and
// access keys, recent files, dropped files, remembered folders, the modified
// mark, the wheel, the help window, and the faults a first use showed.
#include "analysis/mca_E_cal.h"
#include "app/desktop_controller.h"
#include "app/element_table_controller.h"
#include "app/export_controller.h"
#include "app/glyphs.h"
#include "app/help_window.h"
#include "app/mca_main.h"
#include "app/qt_prompts.h"
#include "app/zoom_controller.h"
#include "base/clock.h"
#include "detector/simulator_driver.h"
#include "display/chart_view.h"
#include "display/mca_TM.h"
#include "display/mca_axis.h"
#include "display/mca_prop.h"
#include "spectra/curve_store.h"
#include "spectra/export_rules.h"
#include "support/scripted_prompts.h"
#include "values/calibration.h"
#include "values/settings.h"

#include <QAccessible>
#include <QApplication>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>
#include <QUrl>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace quarvel;

namespace {

// A main window on a manual clock with the simulated detector; its timers are
// stopped so that the test drives it. A second window on the same settings
// folder is the program started again.
struct Desk {
    ScriptedPrompts prompts;
    ManualClock clock;
    // The settings folder outlives each window. A window opened by restart() therefore reads what
    // the previous window wrote when it closed.
    std::shared_ptr<QTemporaryDir> settingsDir = std::make_shared<QTemporaryDir>();
    SimulatorDriver detector{clock, SimulatorConfig{}};
    // Keeping the window in a unique_ptr lets restart() destroy it and build a new one, while the
    // prompts, the clock and the detector stay the same.
    std::unique_ptr<TForm1> window;
    // Spectrum and picture files go in their own temporary folder, apart from the settings.
    QTemporaryDir files;

    Desk() { open(); }

    TForm1& form() { return *window; }
    CurveStore& store() { return window->store(); }

    void open()
    {
        window = std::make_unique<TForm1>(
            MainWindowDeps{prompts, clock, detector, settingsDir->path() + QLatin1Char('/')});
        TForm1& f = *window;
        for (QTimer* t :
             {&f.tmConnect(), &f.tmUpdate(), &f.tmDraw(), &f.tmCursorCoord(), &f.tmAuto()})
            t->stop();
        f.FormProp()->setExecHook([](TFormProp&) { return 0; });
        f.FormSet()->setExecHook([](TFormSet&) { return 0; });
        // The axis and energy-calibration dialogs are hooked as well, so every dialog a test may
        // open returns at once.
        f.FormAxis()->setExecHook([](TFormAxis&) { return 0; });
        f.FormE_Cal()->setExecHook([](TFormE_Cal&) { return 0; });
        // A shown window of known size in normal state gives the chart fixed pixel positions. The
        // wheel tests and the tool-window placement test depend on that geometry.
        f.setWindowState(Qt::WindowNoState);
        f.resize(941, 460);
        f.show();
        f.FormResize();
    }

    // Shut down as the user does, and start again.
    void restart()
    {
        // FormClose must report that it closed. If it does not, the ASSERT returns from restart()
        // before the old window is dropped.
        ASSERT_TRUE(window->FormClose());
        window.reset();
        open();
    }

    QString path(const QString& name) const { return files.filePath(name); }

    // A file with one measured curve of its own, written through Save as.
    QString saveOneCurve(const QString& name)
    {
        store().CreateNewSpectrum(QLatin1Char('N'));
        // The file name is queued before Save as runs, so the save dialog gets this path as its
        // answer.
        prompts.fileName(path(name));
        form().mnSaveClick();
        return path(name);
    }

    void connect()
    {
        form().tmConnectTimer();
        ASSERT_TRUE(form().detectorConnected());
    }

    void poll(int times = 1)
    {
        for (int i = 0; i < times; ++i) {
            // Each step is one second of manual time followed by one update tick. For example,
            // poll(2) gives the "Measured: 2 s" that the status-line test expects.
            clock.advance(1000);
            form().tmUpdateTimer();
        }
    }
};

struct Desktop : ::testing::Test, Desk {};

// "&Zoom Window  Alt-Z" first loses its '&', then is cut at the double blank, giving "Zoom
// Window". A caption without a double blank is returned whole, apart from the removed ampersands.
QString plain(QString caption)
{
    // The captions of the Parts carry their key after two blanks ("Zoom Window  Alt-Z").
    caption.remove(QLatin1Char('&'));
    const qsizetype gap = caption.indexOf(QStringLiteral("  "));
    return gap >= 0 ? caption.left(gap) : caption;
}

QList<QMenu*> barMenus(TForm1& form)
{
    QList<QMenu*> menus;
    // Only menu-bar entries that carry a submenu are collected; plain actions on the bar are
    // skipped.
    for (QAction* a : form.menuBar()->actions()) {
        if (a->menu())
            menus << a->menu();
    }
    return menus;
}

// The access key of a caption: the letter after a single '&'.
QChar accessKey(const QString& text)
{
    // The loop stops one character early, so text[i + 1] always exists. A "&&" pair is a literal
    // ampersand and is skipped. "Save && &Close" yields 'c'. The key is lowercased, so "&File" and
    // "&find" count as the same key. A caption without a marked letter gives a null QChar.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == QLatin1Char('&')) {
            if (text[i + 1] != QLatin1Char('&'))
                return text[i + 1].toLower();
            ++i;
        }
    }
    return {};
}

// ---------------------------------------------------------------- keys

TEST_F(Desktop, EveryMenuItemHasItsOwnAccessKey)
{
    QList<QAction*> bar = form().menuBar()->actions();
    QList<QMenu*> menus = barMenus(form());
    menus << form().desktop().recentMenu();
    // Each list starts with its own empty seen set. So a key may repeat across different menus,
    // but not within one menu or within the bar.
    const auto unique = [](const QList<QAction*>& actions, const QString& where) {
        QList<QChar> seen;
        for (QAction* a : actions) {
            if (a->isSeparator())
                continue;
            const QChar key = accessKey(a->text());
            EXPECT_FALSE(key.isNull()) << where.toStdString() << ": \"" << a->text().toStdString()
                                       << "\" has no access key";
            EXPECT_FALSE(seen.contains(key)) << where.toStdString() << ": \""
                                             << a->text().toStdString() << "\" repeats a key";
            seen << key;
        }
    };
    unique(bar, QStringLiteral("menu bar"));
    for (QMenu* m : menus)
        unique(m->actions(), m->title());
}

TEST_F(Desktop, CtrlKeysWorkBesideTheFunctionKeysAndTheMenusShowThem)
{
    // shown must be the action's first shortcut. alsoWorks, when it is not empty, must be among
    // its other shortcuts.
    struct Case {
        QAction* action;
        QKeySequence shown;
        QKeySequence alsoWorks;
    };
    const Case cases[] = {
        {form().mnNewFile(), QKeySequence(QStringLiteral("Ctrl+N")), {}},
        {form().mnOpen(), QKeySequence(QStringLiteral("Ctrl+O")),
         QKeySequence(QStringLiteral("F3"))},
        {form().mnSaveSameName(), QKeySequence(QStringLiteral("Ctrl+S")), {}},
        {form().mnSave(), QKeySequence(QStringLiteral("Ctrl+Shift+S")),
         QKeySequence(QStringLiteral("F2"))},
        {form().mnPrint(), QKeySequence(QStringLiteral("Ctrl+P")), {}},
        {form().mnExit(), QKeySequence(QStringLiteral("Ctrl+Q")), {}},
        {form().mnParameterDerDarstellung(), QKeySequence(QStringLiteral("F4")), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action->text().toStdString());
        // The menu shows the first key of an item.
        EXPECT_EQ(c.action->shortcut(), c.shown);
        if (!c.alsoWorks.isEmpty()) {
            EXPECT_TRUE(c.action->shortcuts().contains(c.alsoWorks));
        }
    }

    // Pressed on the window, Ctrl+N runs New: unsaved curves are asked about.
    store().CreateNewSpectrum(QLatin1Char('N'));
    // The store is marked as changed so that New asks whether to save. The queued No discards the
    // curves, which leaves no real curves.
    store().dataChanged = true;
    // A window-context shortcut fires only while its window is active, so the ASSERT checks that
    // the window is active before the key is pressed.
    form().activateWindow();
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), &form());
    prompts.answer(Answer::No);
    QTest::keyClick(&form(), Qt::Key_N, Qt::ControlModifier);
    ASSERT_FALSE(prompts.shown().empty());
    EXPECT_EQ(prompts.shown().back().text, QStringLiteral("Save Existing Data?"));
    EXPECT_FALSE(store().HasRealCurves());
}

// ---------------------------------------------------------------- files

TEST_F(Desktop, OpenRecentListsTheLastFilesAcrossRunsAndDropsAMissingOne)
{
    const QString a = saveOneCurve(QStringLiteral("a.mca"));
    form().mnNewFileClick();
    const QString b = saveOneCurve(QStringLiteral("b.mca"));
    // The list is newest first: b was saved last.
    EXPECT_EQ(form().desktop().places().files, (QStringList{b, a}));

    restart();
    QMenu* recent = form().desktop().recentMenu();
    // The menu is filled on aboutToShow, so the test emits the signal itself before reading the
    // items. Each item is numbered, with the number as its access key.
    emit recent->aboutToShow();
    QStringList shown;
    for (QAction* act : recent->actions())
        shown << act->text();
    EXPECT_EQ(shown, (QStringList{QStringLiteral("&1 b.mca"), QStringLiteral("&2 a.mca")}));

    // Chosen from the menu, a file opens as File > Open opens it.
    recent->actions().at(1)->trigger();
    EXPECT_TRUE(form().windowTitle().endsWith(QStringLiteral("a.mca")));
    EXPECT_EQ(form().desktop().places().files.front(), a);

    ASSERT_TRUE(QFile::remove(b));
    prompts.clear();
    // The missing file produces one message naming it with native separators, and the file is
    // removed from the list.
    form().desktop().openRecent(b);
    ASSERT_EQ(prompts.shown().size(), 1u);
    EXPECT_EQ(prompts.shown()[0].text,
              DesktopController::MissingFileMessage.arg(QDir::toNativeSeparators(b)));
    EXPECT_EQ(form().desktop().places().files, QStringList{a});
}

TEST_F(Desktop, TheRecentListKeepsEightFilesNewestFirst)
{
    RecentPlaces places;
    // Ten files go in, then f5 again, which moves it to the front. The name with a line break is
    // not among those read back. After the write and parse round trip, eight remain: f5, f10 down
    // to f6, then f4 and f3. f2 and f1 fall off the end.
    for (int i = 1; i <= 10; ++i)
        places.addFile(QStringLiteral("/data/f%1.mca").arg(i));
    places.addFile(QStringLiteral("/data/f5.mca"));
    places.addFile(QStringLiteral("/data/bad\nname.mca"));
    IniDocument ini;
    places.write(ini);
    const RecentPlaces back = RecentPlaces::read(IniDocument::parse(ini.serialize()));
    EXPECT_EQ(back.files,
              (QStringList{QStringLiteral("/data/f5.mca"), QStringLiteral("/data/f10.mca"),
                           QStringLiteral("/data/f9.mca"), QStringLiteral("/data/f8.mca"),
                           QStringLiteral("/data/f7.mca"), QStringLiteral("/data/f6.mca"),
                           QStringLiteral("/data/f4.mca"), QStringLiteral("/data/f3.mca")}));
}

// The event is allocated on the heap and the caller owns it. It refers to data by pointer, so data
// must outlive it.
QDropEvent* dropOf(const QStringList& paths, QMimeData& data)
{
    QList<QUrl> urls;
    for (const QString& p : paths)
        urls << QUrl::fromLocalFile(p);
    data.setUrls(urls);
    return new QDropEvent(QPointF(200, 200), Qt::CopyAction, &data, Qt::LeftButton,
                          Qt::NoModifier);
}

TEST_F(Desktop, DroppedFilesOpenWithTheQuestionsOfOpenAndAreMergedInTurn)
{
    const QString a = saveOneCurve(QStringLiteral("a.mca"));
    form().mnNewFileClick();
    const QString b = saveOneCurve(QStringLiteral("b.mca"));
    form().mnNewFileClick();
    // Unsaved work on the chart when the files arrive.
    store().CreateNewSpectrum(QLatin1Char('N'));
    store().dataChanged = true;
    const int before = store().count();

    QFile picture(path(QStringLiteral("chart.png")));
    ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
    picture.close();

    QMimeData data;
    QDragEnterEvent enter(QPoint(200, 200), Qt::CopyAction, &data, Qt::LeftButton,
                          Qt::NoModifier);
    // The URLs are set after the event is built. This works because the event reads the MIME data
    // through its pointer when it is sent.
    data.setUrls({QUrl::fromLocalFile(picture.fileName())});
    QCoreApplication::sendEvent(&form(), &enter);
    EXPECT_FALSE(enter.isAccepted()) << "a picture is no spectrum";

    prompts.clear();
    // The answers are queued in the order the two questions are asked.
    prompts.answer(Answer::No);  // save existing data?
    prompts.answer(Answer::Yes); // keep already existing spectra?
    // The picture between the two spectra is passed over, so exactly two curves are added. They
    // are merged into the kept curves.
    std::unique_ptr<QDropEvent> drop(dropOf({a, picture.fileName(), b}, data));
    // Qt hands a drop only to the widget that accepted the drag's entry.
    QDragEnterEvent enterSpectra(QPoint(200, 200), Qt::CopyAction, &data, Qt::LeftButton,
                                 Qt::NoModifier);
    QCoreApplication::sendEvent(&form(), &enterSpectra);
    EXPECT_TRUE(enterSpectra.isAccepted());
    QCoreApplication::sendEvent(&form(), drop.get());
    EXPECT_TRUE(drop->isAccepted());

    QStringList asked;
    for (const auto& s : prompts.shown())
        asked << s.text;
    EXPECT_EQ(asked, (QStringList{QStringLiteral("Do you want to save existing data?"),
                                  QStringLiteral("Do you want to keep already existing spectra?")}));
    EXPECT_EQ(store().count(), before + 2);
    EXPECT_TRUE(form().curvesFile().mergedOpen);
}

TEST_F(Desktop, FileDialogsStartInTheFolderUsedLastAndExportKeepsItsFormat)
{
    QDir(files.path()).mkdir(QStringLiteral("spectra"));
    QDir(files.path()).mkdir(QStringLiteral("pictures"));
    const QString saved = saveOneCurve(QStringLiteral("spectra/a.mca"));
    const QString spectra = QFileInfo(saved).absolutePath();

    prompts.clear();
    form().mnOpenClick(); // cancelled
    ASSERT_FALSE(prompts.shown().empty());
    EXPECT_EQ(prompts.shown().back().kind, QStringLiteral("open"));
    EXPECT_EQ(prompts.shown().back().preset, spectra);

    const QStringList filters = pictureFilters();
    // The hook below picks filter index 3, so the ASSERT makes sure filters[3] exists.
    ASSERT_GT(filters.size(), 3);
    form().exportControl().setPictureDialogHook(
        [this](const QString&, const QStringList&) -> std::optional<ExportController::PictureChoice> {
            return ExportController::PictureChoice{path(QStringLiteral("pictures/chart.svg")), 3};
        });
    form().mnExportPageClick();
    // absolutePath() of a name inside the pictures folder gives that folder itself, which is the
    // value the controller should have remembered.
    EXPECT_EQ(form().exportControl().pictureFolder,
              QFileInfo(path(QStringLiteral("pictures/x"))).absolutePath());
    EXPECT_EQ(form().exportControl().pictureFilter, filters[3]);

    // After the restart, the picture folder and the filter are read back from the settings. The
    // Save dialog still starts where the spectrum was saved.
    restart();
    EXPECT_EQ(form().exportControl().pictureFolder,
              QFileInfo(path(QStringLiteral("pictures/x"))).absolutePath());
    EXPECT_EQ(form().exportControl().pictureFilter, filters[3]);
    prompts.clear();
    store().CreateNewSpectrum(QLatin1Char('N'));
    form().mnSaveClick(); // cancelled
    ASSERT_FALSE(prompts.shown().empty());
    EXPECT_EQ(prompts.shown().back().kind, QStringLiteral("save"));
    EXPECT_EQ(prompts.shown().back().preset, spectra);
}

TEST_F(Desktop, UnsavedWorkShowsTheModifiedMarkBesideTheCaption)
{
    const QString caption = form().windowTitle();
    store().CreateNewSpectrum(QLatin1Char('N'));
    store().dataChanged = true;
    // The modified mark is applied on the cursor-coordinate tick, so the test runs that tick by
    // hand after each change.
    form().tmCursorCoordTimer();
    EXPECT_TRUE(form().isWindowModified());
    ASSERT_NE(form().windowHandle(), nullptr);
    EXPECT_EQ(form().windowHandle()->title(), caption + QStringLiteral("*"));
    // The caption itself stays the program's.
    EXPECT_EQ(form().windowTitle(), caption);

    prompts.fileName(path(QStringLiteral("saved.mca")));
    form().mnSaveClick();
    form().tmCursorCoordTimer();
    EXPECT_FALSE(form().isWindowModified());
    // After the save, the window title and the native title match again, and the caption ends with
    // the saved file's name.
    EXPECT_EQ(form().windowHandle()->title(), form().windowTitle());
    EXPECT_TRUE(form().windowTitle().endsWith(QStringLiteral("saved.mca")));
}

// ---------------------------------------------------------------- chart

void turnWheel(ChartView& chart, QPoint at, int delta, Qt::KeyboardModifiers modifiers)
{
    // The angle delta is vertical. By Qt's convention, 120 is one notch. Going by the tests below,
    // no modifier zooms the x axis and Ctrl zooms the counts axis.
    QWheelEvent wheel(QPointF(at), chart.mapToGlobal(QPointF(at)), QPoint(), QPoint(0, delta),
                      Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&chart, &wheel);
}

TEST_F(Desktop, TheWheelZoomsAroundThePointerAndEachTurnIsAHistoryStep)
{
    ChartView& chart = *form().Chart1();
    chart.xAxis->setRange(0, 100);
    chart.yAxis->setRange(0, 1000);
    chart.repaintNow();
    form().zoomControl().RecordAxesInSlot0();
    const int px = qRound(chart.xAxis->coordToPixel(25));
    const int py = qRound(chart.yAxis->coordToPixel(400));
    // The pointer sits on a rounded pixel, so the value under it is only near 25. The expectations
    // below use this value rather than 25.
    const double under = chart.xAxis->pixelToCoord(px);

    turnWheel(chart, QPoint(px, py), 120, Qt::NoModifier);
    // One notch in keeps the value under the pointer and narrows by a fifth.
    EXPECT_NEAR(chart.xAxis->range().lower, under - under * 0.8, 1e-9);
    EXPECT_NEAR(chart.xAxis->range().upper, under + (100 - under) * 0.8, 1e-9);
    EXPECT_EQ(chart.yAxis->range(), QCPRange(0, 1000));

    const double yUnder = chart.yAxis->pixelToCoord(py);
    // A negative notch with Ctrl widens the counts axis by 1/0.8. With the value under the pointer
    // near 400, the range is about −100 to 1150.
    turnWheel(chart, QPoint(px, py), -120, Qt::ControlModifier);
    EXPECT_NEAR(chart.yAxis->range().lower, yUnder - yUnder / 0.8, 1e-6);
    EXPECT_NEAR(chart.yAxis->range().upper, yUnder + (1000 - yUnder) / 0.8, 1e-6);

    // Each wheel turn was recorded as a history step. The first step back restores the counts
    // axis, and the second restores the x axis.
    form().sbZPrevClick();
    EXPECT_EQ(chart.yAxis->range(), QCPRange(0, 1000));
    EXPECT_NEAR(chart.xAxis->range().upper, under + (100 - under) * 0.8, 1e-9);
    form().sbZPrevClick();
    EXPECT_EQ(chart.xAxis->range(), QCPRange(0, 100));

    // A tool that waits for clicks keeps the view.
    form().flags().toolsIdle = false;
    turnWheel(chart, QPoint(px, py), 120, Qt::NoModifier);
    EXPECT_EQ(chart.xAxis->range(), QCPRange(0, 100));
}

TEST_F(Desktop, WhileMeasuringTheCountsAxisGrowsUntilTheUserSetsIt)
{
    ChartView& chart = *form().Chart1();
    chart.yAxis->setRange(0, 5);
    form().zoomControl().RecordAxesInSlot0();
    connect();
    form().mnStartClick();
    ASSERT_TRUE(form().measuring());
    const auto highest = [this] {
        const auto& y = store().curve(store().activeCurve).y;
        return *std::max_element(y.begin(), y.end());
    };
    poll(3);
    ASSERT_GT(highest(), 5.0);
    // Without a user zoom, the counts axis follows the highest count and stays anchored at zero.
    EXPECT_GE(chart.yAxis->range().upper, highest());
    EXPECT_EQ(chart.yAxis->range().lower, 0.0);

    // The user zooms the counts axis: it stays as set while the counts grow.
    turnWheel(chart, QPoint(300, 200), 120, Qt::ControlModifier);
    const QCPRange set = chart.yAxis->range();
    poll(5);
    EXPECT_EQ(chart.yAxis->range(), set);

    // Zoom All gives the counts axis back to automatic growth.
    form().sbZAllClick();
    poll(5);
    EXPECT_GE(chart.yAxis->range().upper, highest());
}

TEST_F(Desktop, TheDetectorCurveIsDrawnAgainstAnEfficiencyAxisOnTheRight)
{
    ChartView& chart = *form().Chart1();
    form().calibration().calAsE = true;
    store().CreateNewSpectrum(QLatin1Char('N'));
    EXPECT_FALSE(chart.efficiencyAxis()->visible());
    form().mnDetResponseClick();
    chart.repaintNow();
    const int detector = store().count() - 1;
    ASSERT_EQ(store().title(detector), QStringLiteral("Detector"));
    EXPECT_TRUE(chart.efficiencyAxis()->visible());
    EXPECT_EQ(chart.efficiencyAxis()->label(), QStringLiteral("Detection efficiency"));
    EXPECT_EQ(chart.efficiencyAxis()->axisType(), QCPAxis::atRight);
    EXPECT_EQ(chart.curveGraph(detector)->valueAxis(), chart.efficiencyAxis());
    // Its highest point, about 0.95 near 6.7 keV, stands in the upper part of
    // the plot, not on the floor of a counts axis scaled to a thousand.
    const auto& y = store().curve(detector).y;
    const double peak = *std::max_element(y.begin(), y.end());
    EXPECT_NEAR(peak, 0.95, 0.01);
    // Pixel coordinates grow downward, so a smaller pixel value lies higher. The peak must fall
    // within the top fifth of the plot.
    const QRect plot = chart.axisRect()->rect();
    const double pixel = chart.efficiencyAxis()->coordToPixel(peak);
    EXPECT_LT(pixel, plot.top() + plot.height() * 0.2);
    // The measured curve stays on the counts axis.
    EXPECT_EQ(chart.curveGraph(0)->valueAxis(), chart.yAxis);
}

// ---------------------------------------------------------------- help

TEST_F(Desktop, HelpOpensInAWindowOfItsOwnAndCoversEveryMenuAndTool)
{
    // Where the page lies beside the program, as the working directory.
    const QString cwd = QDir::currentPath();
    // The working directory is moved to the source tree only for the one call and restored at
    // once, so later tests see the usual folder.
    QDir::setCurrent(QStringLiteral(QUARVEL_SOURCE_DIR));
    form().mnHContentsClick();
    QDir::setCurrent(cwd);
    EXPECT_TRUE(prompts.shown().empty());
    HelpWindow* help = form().desktop().helpWindow();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    const QString page = help->browser()->toPlainText();
    ASSERT_FALSE(page.isEmpty());
    // Every menu title, every menu item's plain caption and every tool button's tooltip must
    // appear somewhere in the help page's text.
    for (QMenu* m : barMenus(form())) {
        EXPECT_TRUE(page.contains(plain(m->title()))) << m->title().toStdString();
        for (QAction* a : m->actions()) {
            if (a->isSeparator())
                continue;
            // Undo and Redo name what they undo; the page names the command.
            QString caption = plain(a->text());
            for (const QString& word : {QStringLiteral("Undo"), QStringLiteral("Redo")}) {
                if (caption.startsWith(word))
                    caption = word;
            }
            EXPECT_TRUE(page.contains(caption)) << caption.toStdString();
        }
    }
    for (QToolButton* b : form().centralWidget()->findChildren<QToolButton*>())
        EXPECT_TRUE(page.contains(b->toolTip())) << b->toolTip().toStdString();
}

// ---------------------------------------------------------------- faults

TEST(QuestionBox, EnterAnswersThePresetButton)
{
    struct Case {
        Answer preset;
        QMessageBox::StandardButton shown;
    };
    const Case cases[] = {{Answer::No, QMessageBox::No}, {Answer::Yes, QMessageBox::Yes}};
    for (const Case& c : cases) {
        QtPrompts prompts;
        QMessageBox::StandardButton shownDefault = QMessageBox::NoButton;
        // The zero-delay timer fires once the question's modal loop is running. It records the
        // box's default button and presses Return, which answers with that default.
        QTimer::singleShot(0, [&shownDefault] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr)
                return;
            if (box->defaultButton())
                shownDefault = box->standardButton(box->defaultButton());
            QTest::keyClick(box, Qt::Key_Return);
        });
        // The result must be the preset answer, which shows that Return took the preset button.
        const Answer answer = prompts.question(QStringLiteral("Delete everything?"), WarningTitle,
                                               QuestionButtons::YesNo, c.preset);
        EXPECT_EQ(shownDefault, c.shown);
        EXPECT_EQ(answer, c.preset);
    }
}

QImage picture(const QIcon& icon)
{
    // Rendering at one fixed size turns two icons into images that can be compared pixel by pixel.
    return icon.pixmap(QSize(24, 24)).toImage();
}

TEST_F(Desktop, TheStartButtonShowsTheIdlePictureWheneverNoMeasurementRuns)
{
    const QImage idle = picture(makeGlyph(Glyph::Start));
    ASSERT_EQ(picture(form().sbStart()->icon()), idle);
    connect();
    struct Case {
        const char* end;
        std::function<void(Desk&)> stop;
    };
    // The cases stop a measurement in three ways: the F9 key, the settings command, and a preset
    // that the polls run past. After each case, the button must show the idle picture again.
    const Case cases[] = {
        {"F9", [](Desk& d) { d.form().FormKeyDown(Qt::Key_F9, Qt::NoModifier); }},
        {"F5", [](Desk& d) { d.form().mnSettingsClick(); }},
        {"preset reached",
         [](Desk& d) {
             // The limit of 3 is set on the running curve, so five one-second polls carry the
             // measurement past it and it ends by itself.
             d.store().setSlot(d.store().activeCurve, TFull, QStringLiteral("3"));
             d.poll(5);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.end);
        form().mnStartClick();
        ASSERT_TRUE(form().measuring());
        poll(2);
        EXPECT_NE(picture(form().sbStart()->icon()), idle) << "running";
        c.stop(*this);
        ASSERT_FALSE(form().measuring());
        EXPECT_EQ(picture(form().sbStart()->icon()), idle);
    }
}

TEST_F(Desktop, TheStartButtonsAccessibleActionsRunItsHandler)
{
    connect();
    QAccessibleInterface* start = QAccessible::queryAccessibleInterface(form().sbStart());
    ASSERT_NE(start, nullptr);
    ASSERT_NE(start->actionInterface(), nullptr);
    const QStringList actions = start->actionInterface()->actionNames();
    // The accessible toggle and press actions must both start and stop the measurement through the
    // same handler, with the checked state following it.
    for (const QString& action : {QAccessibleActionInterface::toggleAction(),
                                  QAccessibleActionInterface::pressAction()}) {
        SCOPED_TRACE(action.toStdString());
        ASSERT_TRUE(actions.contains(action));
        start->actionInterface()->doAction(action);
        QCoreApplication::processEvents();
        EXPECT_TRUE(form().measuring());
        EXPECT_TRUE(start->state().checked);
        poll(2);
        EXPECT_TRUE(form().statusText(0).startsWith(QStringLiteral("Spectrum: N")));
        start->actionInterface()->doAction(action);
        QCoreApplication::processEvents();
        EXPECT_FALSE(form().measuring());
        EXPECT_FALSE(start->state().checked);
    }
}

TEST_F(Desktop, TheStatusLineFollowsTheActiveCurve)
{
    connect();
    form().mnStartClick();
    poll(2);
    form().mnStopClick();
    // No declines continuing N1, so the second start counts into a new curve, N2.
    prompts.answer(Answer::No); // not continued: a second curve
    form().mnStartClick();
    poll(2);
    form().mnStopClick();
    ASSERT_EQ(store().title(store().activeCurve), QStringLiteral("N2"));
    ASSERT_TRUE(form().statusText(0).startsWith(QStringLiteral("Spectrum: N2;")));

    // Set Active on N1, as a double click on its legend entry does.
    store().propCurve = 0;
    form().FormProp()->b_SetActiveClick();
    form().tmCursorCoordTimer();
    EXPECT_EQ(form().statusText(0), QStringLiteral("Spectrum: N1; Duration: 300 s; Measured: 2 s"));

    // With no curves left after New, the status field is empty.
    form().mnNewFileClick();
    form().tmCursorCoordTimer();
    EXPECT_EQ(form().statusText(0), QString());
}

TEST_F(Desktop, ToolWindowsOpenBesideTheChartAndShowTheirTextsWhole)
{
    form().move(0, 0);
    form().calibration().calAsE = false;
    form().FormE_Cal()->setExecHook([this](TFormE_Cal& dialog) {
        // The strip from the window's top edge down to the chart holds the menu bar and the
        // buttons. The calibration dialog must open clear of it.
        const QRect buttons(
            form().mapToGlobal(QPoint(0, 0)),
            QSize(form().width(), form().Chart1()->mapTo(&form(), QPoint(0, 0)).y()));
        EXPECT_FALSE(dialog.frameGeometry().intersects(buttons))
            << "the calibration covers the menu bar or the buttons";
        return 0;
    });
    form().mnNToEClick();

    form().sbTMClick();
    TFormTM& tm = form().elementTable().tableForm();
    tm.panel(82)->click(); // lead: the longest L line
    const QRect top(form().mapToGlobal(QPoint(0, 0)),
                    QSize(form().width(), form().Chart1()->mapTo(&form(), QPoint(0, 0)).y()));
    EXPECT_FALSE(tm.frameGeometry().intersects(top));
    for (QLineEdit* field : {tm.eK, tm.eL}) {
        SCOPED_TRACE(field->objectName().toStdString());
        // The contents rectangle is computed the way QLineEdit's style computes it. The text must
        // then fit whole inside it, and each field must end within the table window.
        QStyleOptionFrame option;
        option.initFrom(field);
        option.rect = field->rect();
        option.lineWidth = field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, field);
        const QRect text = field->style()->subElementRect(QStyle::SE_LineEditContents, &option, field);
        // QLineEdit keeps two pixels free on either side of its text.
        EXPECT_GE(text.width() - 4, field->fontMetrics().horizontalAdvance(field->text()));
        EXPECT_LE(field->geometry().right(), tm.width());
    }
}

} // namespace
