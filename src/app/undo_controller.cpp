// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/undo_controller.h"

#include "app/window_state.h"
#include "detector/acquisition.h"
#include "display/chart_view.h"
#include "display/zoom_history.h"
#include "spectra/curve_store.h"
#include "spectra/store_snapshot.h"
#include "values/calibration.h"
#include "values/settings.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>
#include <QUndoStack>

#include <algorithm>
#include <vector>

namespace quarvel {

namespace {

// The window's part of a state: what a spectrum file holds besides the
// store, and what names the document.
struct WindowPart {
    bool automaticX = false;
    bool automaticY = false;
    double xmin = 0;
    double xmax = 0;
    double ymin = 0;
    double ymax = 0;
    bool log = false;
    // The zoom history is copied whole, and operator== compares it range by range over all
    // ZoomHistory::Size entries.
    ZoomHistory zoom;
    QString caption;
    QString fileName;
    bool mergedOpen = false;

    // Doubles are compared exactly, so any moved axis bound counts as a change of the window part.
    bool operator==(const WindowPart& o) const
    {
        for (int k = 0; k < ZoomHistory::Size; ++k) {
            const AxisRanges& a = zoom[k];
            const AxisRanges& b = o.zoom[k];
            if (a.xMin != b.xMin || a.xMax != b.xMax || a.yMin != b.yMin || a.yMax != b.yMax)
                return false;
        }
        return automaticX == o.automaticX && automaticY == o.automaticY && xmin == o.xmin &&
               xmax == o.xmax && ymin == o.ymin && ymax == o.ymax && log == o.log &&
               caption == o.caption && fileName == o.fileName && mergedOpen == o.mergedOpen;
    }
};

// Reads the window part from the live objects; finish calls it once before and once after a
// change.
WindowPart windowPartOf(const ChartView& chart, const ZoomHistory& history,
                        const QMainWindow& window, const CurvesFile& file)
{
    WindowPart w;
    w.automaticX = chart.axisAutomatic(ChartAxis::Bottom);
    w.automaticY = chart.axisAutomatic(ChartAxis::Left);
    w.xmin = chart.xAxis->range().lower;
    w.xmax = chart.xAxis->range().upper;
    w.ymin = chart.yAxis->range().lower;
    w.ymax = chart.yAxis->range().upper;
    w.log = chart.leftLogarithmic();
    w.zoom = history;
    w.caption = window.windowTitle();
    w.fileName = file.saveFileName;
    w.mergedOpen = file.mergedOpen;
    return w;
}

// This is the inverse of windowPartOf, field for field: it writes back each value that function
// reads.
void applyWindowPart(const WindowPart& w, ChartView& chart, ZoomHistory& history,
                     QMainWindow& window, CurvesFile& file)
{
    chart.setAxisAutomatic(ChartAxis::Bottom, w.automaticX);
    chart.setAxisAutomatic(ChartAxis::Left, w.automaticY);
    chart.setLeftLogarithmic(w.log);
    chart.xAxis->setRange(w.xmin, w.xmax);
    chart.yAxis->setRange(w.ymin, w.ymax);
    history = w.zoom;
    window.setWindowTitle(w.caption);
    file.saveFileName = w.fileName;
    file.mergedOpen = w.mergedOpen;
}

// Examples: "Rename %1" with changed ["Background"] and no added curves gives "Rename Background".
// With all three lists empty it gives "Rename", because " %1" is removed first and then any bare
// "%1". A name without "%1" comes back as is.
QString withSubject(QString name, const CurveChanges& changes)
{
    if (!name.contains(QLatin1String("%1")))
        return name;
    for (const QStringList* list : {&changes.added, &changes.changed, &changes.removed})
        if (!list->isEmpty())
            return name.arg(list->front());
    return name.remove(QLatin1String(" %1")).remove(QLatin1String("%1"));
}

} // namespace

// A step's data is held through a shared_ptr, so trim can rebuild the commands around the same
// data without copying the held state.
struct UndoStepData {
    // The held state is swapped with the live one on each Undo and Redo, so it alternates between
    // the before and after states.
    StoreSnapshot held; // the state the next Undo or Redo puts back
    WindowPart before;
    WindowPart after;
    // This is passed to exchangeSnapshot and, as `grid`, to showSettings_.
    bool settingsChanged = false;
    bool tooLarge = false; // no state taken: the history cannot reach past it
};

// The one kind of step in the history.
class SnapshotCommand : public QUndoCommand {
public:
    SnapshotCommand(UndoController& owner, std::shared_ptr<UndoStepData> data, const QString& text)
        : QUndoCommand(text), owner_(owner), data_(std::move(data))
    {
    }

    // The change has happened already when the step is pushed.
    void redo() override
    {
        // The first call comes from QUndoStack::push, when the change has already happened, so it
        // only sets done_. Each later call (Redo after an Undo) swaps the states.
        if (done_)
            owner_.exchange(*data_, false);
        done_ = true;
    }
    // Since held is swapped each time, Undo and Redo run the same exchange and differ only in
    // which window part is applied.
    void undo() override { owner_.exchange(*data_, true); }

    const std::shared_ptr<UndoStepData>& data() const { return data_; }

private:
    UndoController& owner_;
    std::shared_ptr<UndoStepData> data_;
    bool done_ = false;
};

// copies are deleted, so step() returns the step by guaranteed copy elision; it is recorded from
// here until the destructor runs at the end of the caller's scope.
UndoStep::UndoStep(UndoController& owner, const QString& name) : owner_(owner), name_(name)
{
    owner_.begin(*this);
}

// This also runs when the scope is left by an exception, so depth_ stays balanced.
UndoStep::~UndoStep()
{
    owner_.finish(*this);
}

UndoController::UndoController(CurveStore& store, EnergyCalibration& calibration,
                               Settings& settings, ChartView& chart, const ToolFlags& flags,
                               const Acquisition& acquisition, CurvesFile& curvesFile,
                               ZoomHistory& history, QMainWindow& window, QToolButton& energyButton,
                               QToolButton& channelButton,
                               std::function<void(bool grid)> showSettings)
    : store_(store), calibration_(calibration), settings_(settings), chart_(chart), flags_(flags),
      acquisition_(acquisition), curvesFile_(curvesFile), history_(history), window_(window),
      energyButton_(energyButton), channelButton_(channelButton),
      showSettings_(std::move(showSettings)), stack_(std::make_unique<QUndoStack>())
{
    // With 20 steps kept, QUndoStack drops the oldest when a 21st is pushed; byte limits are
    // handled by trim.
    stack_->setUndoLimit(MaxSteps);
}

UndoController::~UndoController()
{
    // Clearing the stack on its way out must not reach the menu items.
    stack_->disconnect(this);
}

UndoStep UndoController::step(const QString& name)
{
    return UndoStep(*this, name);
}

// This gate applies only to Undo and Redo; opening and finishing steps is not blocked by it.
bool UndoController::mayChange() const
{
    // A chart tool holds indices into the curves, and a measurement counts
    // into one of them.
    return flags_.toolsIdle && !acquisition_.running();
}

void UndoController::begin(UndoStep& step)
{
    // depth_ counts the open steps, and only the one opened at depth 0 records. For example, if A
    // opens and B opens inside it, B's finish only decrements depth_, and A's finish covers both.
    step.outer_ = depth_++ == 0;
    // While measuring, data_ stays null, so finish pushes nothing.
    if (!step.outer_ || acquisition_.running())
        return;
    const CurveStore& store = store_;
    auto data = std::make_unique<UndoStepData>();
    data->before = windowPartOf(chart_, history_, window_, curvesFile_);
    // The size is checked before any copy, so a state over the limit is never copied.
    data->tooLarge = snapshotBytes(store) > maxBytes_;
    if (!data->tooLarge)
        data->held = takeSnapshot(store, calibration_, settings_);
    step.data_ = std::move(data);
}

void UndoController::finish(UndoStep& step)
{
    // depth_ is decremented for every step, even inner ones and ones without data.
    --depth_;
    if (!step.outer_ || !step.data_)
        return;
    std::unique_ptr<UndoStepData> data = std::move(step.data_);
    if (data->tooLarge) {
        // Older steps would put back states from across a change that cannot be undone, so the
        // whole history goes.
        stack_->clear();
        return;
    }
    const CurveStore& store = store_;
    data->after = windowPartOf(chart_, history_, window_, curvesFile_);
    const bool windowChanged = !(data->before == data->after);
    // A step where nothing changed, such as an edit that set the same values, leaves no entry in
    // the history.
    if (!windowChanged && sameContent(data->held, store, calibration_, settings_))
        return;
    data->settingsChanged = !(data->held.settings == fileSettingsOf(settings_));
    // The name is made now, while the live store still shows the state after the change.
    const QString text = stepName(step.name_, data->held);
    push(std::shared_ptr<UndoStepData>(std::move(data)), text);
}

QString UndoController::stepName(const QString& name, const StoreSnapshot& before) const
{
    const CurveStore& store = store_;
    const CurveChanges changes = compareCurves(before, store);
    if (!name.isEmpty())
        return withSubject(name, changes);
    // The checks run in order: a pure removal, then hide, then show, then a change of the active
    // curve only, then a changed curve. For example, removed ["A"] with nothing added gives
    // "Delete A", while a removal together with an addition falls through.
    if (!changes.removed.isEmpty() && changes.added.isEmpty())
        return tr("Delete %1").arg(changes.removed.front());
    if (!changes.hidden.isEmpty())
        return tr("Hide %1").arg(changes.hidden.front());
    if (!changes.shown.isEmpty())
        return tr("Show %1").arg(changes.shown.front());
    const bool activeKnown = store.activeCurve >= 0 && store.activeCurve < store.count();
    if (changes.changed.isEmpty() && changes.activeMoved && activeKnown)
        return tr("Set Active %1").arg(store.title(store.activeCurve));
    if (!changes.changed.isEmpty())
        return tr("Spectrum Settings %1").arg(changes.changed.front());
    return tr("Spectrum Settings");
}

void UndoController::push(std::shared_ptr<UndoStepData> data, const QString& text)
{
    // push calls redo on the new command once, and that first call does nothing.
    stack_->push(new SnapshotCommand(*this, std::move(data), text));
    trim();
}

std::size_t UndoController::bytesHeld() const
{
    std::size_t n = 0;
    // The cast holds because push and trim are the only places that add commands, and both add
    // SnapshotCommands.
    for (int i = 0; i < stack_->count(); ++i)
        n += static_cast<const SnapshotCommand*>(stack_->command(i))->data()->held.bytes();
    return n;
}

void UndoController::trim()
{
    if (bytesHeld() <= maxBytes_)
        return;
    // QUndoStack drops old steps only by their number: keep the newest steps
    // that fit and lay the history out anew with them. Right after a push
    // there is nothing to redo, so every kept step is done.
    std::vector<std::pair<std::shared_ptr<UndoStepData>, QString>> kept;
    std::size_t sum = 0;
    // Steps are summed from the newest down, stopping at the first that does not fit, so the kept
    // steps are the newest unbroken run. With a limit of 100 MB and steps of 40, 30 and 50 MB
    // (oldest first), 50 and 80 fit and 120 does not, so the two newest are kept. If the newest
    // alone is too big, the history ends empty.
    for (int i = stack_->count() - 1; i >= 0; --i) {
        const auto* c = static_cast<const SnapshotCommand*>(stack_->command(i));
        sum += c->data()->held.bytes();
        if (sum > maxBytes_)
            break;
        kept.emplace_back(c->data(), c->text());
    }
    // clear deletes the old commands, but the shared_ptrs in kept hold their data. The data is
    // pushed back oldest first, and each new command's first redo leaves the live state alone.
    stack_->clear();
    for (auto it = kept.rbegin(); it != kept.rend(); ++it)
        stack_->push(new SnapshotCommand(*this, it->first, it->second));
}

void UndoController::exchange(UndoStepData& data, bool undo)
{
    CurveStore& store = store_;
    EnergyCalibration& calibration = calibration_;
    // After the swap, held contains the state this call replaced, ready for the opposite command.
    exchangeSnapshot(data.held, store, calibration, settings_, data.settingsChanged);
    // Undo applies before and Redo applies after. A step whose window part did not change leaves
    // the present axes, zoom and caption alone.
    if (!(data.before == data.after))
        applyWindowPart(undo ? data.before : data.after, chart_, history_, window_, curvesFile_);

    ChartView& chart = chart_;
    // The chart and the E/N buttons follow the calibration that was just put back.
    chart.setEnergyRepresentation(calibration.calAsE);
    energyButton_.setChecked(calibration.calAsE);
    channelButton_.setChecked(!calibration.calAsE);
    showSettings_(data.settingsChanged);
    // Qt marks unsaved work in the caption only where it has a place for it.
    if (window_.windowTitle().contains(QLatin1String("[*]")))
        window_.setWindowModified(store.dataChanged);
    chart.repaintChart();
    // The signal comes after the repaint, when the store, the window and the chart all show the
    // restored state.
    emit restored();
}

void UndoController::mnUndoClick()
{
    // While a tool is busy or a measurement runs, the request is ignored without a message.
    if (mayChange())
        stack_->undo();
}

void UndoController::mnRedoClick()
{
    if (mayChange())
        stack_->redo();
}

void UndoController::measurementStarted()
{
    // Both Undo and Redo are lost, because counting changes a curve outside any step.
    stack_->clear();
}

void UndoController::addEditMenu(QMenuBar* bar)
{
    QMenu* edit = bar->addMenu(tr("&Edit"));
    edit->setObjectName(QStringLiteral("mnEdit"));
    mnUndo = edit->addAction(tr("&Undo"));
    mnUndo->setObjectName(QStringLiteral("mnUndo"));
    mnUndo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    mnRedo = edit->addAction(tr("&Redo"));
    mnRedo->setObjectName(QStringLiteral("mnRedo"));
    mnRedo->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    connect(mnUndo, &QAction::triggered, this, &UndoController::mnUndoClick);
    connect(mnRedo, &QAction::triggered, this, &UndoController::mnRedoClick);

    const auto label = [](const QString& verb, const QString& what) {
        // For example, "&Undo" with "Delete A" gives "&Undo Delete A"; with no step text the item
        // reads just "&Undo".
        return what.isEmpty() ? verb : verb + QLatin1Char(' ') + what;
    };
    // follow rereads everything from the stack, so one lambda serves all five signals.
    const auto follow = [this, label] {
        mnUndo->setText(label(tr("&Undo"), stack_->undoText()));
        mnRedo->setText(label(tr("&Redo"), stack_->redoText()));
        mnUndo->setEnabled(stack_->canUndo());
        mnRedo->setEnabled(stack_->canRedo());
    };
    connect(stack_.get(), &QUndoStack::indexChanged, this, follow);
    connect(stack_.get(), &QUndoStack::canUndoChanged, this, follow);
    connect(stack_.get(), &QUndoStack::canRedoChanged, this, follow);
    connect(stack_.get(), &QUndoStack::undoTextChanged, this, follow);
    connect(stack_.get(), &QUndoStack::redoTextChanged, this, follow);
    // This runs once now, so both items start out disabled on an empty stack.
    follow();
}

} // namespace quarvel
