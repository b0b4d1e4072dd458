// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/peaks_controller.h"

#include "app/results_controller.h"
#include "app/status_line.h"
#include "app/window_state.h"
#include "base/prompts.h"
#include "display/chart_view.h"
#include "report/peak_marks.h"
#include "report/results_panel.h"
#include "spectra/curve_store.h"
#include "values/calibration.h"
#include "values/settings.h"

#include <algorithm>
#include <cmath>

namespace quarvel {

// Each paint asks the marks' `source` what to draw, so the chart follows this controller's state
// without being told. The panel's row clicks also go through selectPeak, which keeps the list and
// the chart on the same peak.
PeaksController::PeaksController(ResultsController& results, ChartView& chart,
                                 const CurveStore& store, const EnergyCalibration& calibration,
                                 const Settings& settings, const ToolFlags& flags,
                                 StatusLine& status, Prompts& prompts, QObject* parent)
    : QObject(parent), results_(results), panel_(results.panel()), chart_(chart), store_(store),
      calibration_(calibration), settings_(settings), flags_(flags), status_(status),
      prompts_(prompts), marks_(new PeakMarks(chart, store, calibration))
{
    // Stale findings are dropped first, so a curve whose counts changed since the search loses its
    // marks at the next paint. The marks show only in the spectrum view.
    marks_->source = [this] {
        forgetIfStale();
        const PeakFindings* f = findings();
        const bool shown = f && flags_.spectrumView;
        return PeakMarks::Marked{shown ? f : nullptr, searchedCurve(), selected_};
    };
    panel_.peakRowClicked = [this](int row) { selectPeak(row); };
}

PeaksController::~PeaksController()
{
    // The lambda captures `this`, so it is cleared before this object goes. The QPointer is null
    // if the chart has already deleted the marks.
    if (marks_)
        marks_->source = nullptr;
}

// The curve is found by its id rather than its index, because indices shift when curves are
// removed. Its counts must equal the copy taken at the search, so a single channel raised by a
// running measurement gives -1.
int PeaksController::searchedCurve() const
{
    if (!findings_)
        return -1;
    const CurveStore& store = store_;
    for (int i = 0; i < store.count(); ++i)
        if (store.curve(i).id == curveId_)
            return store.curve(i).y == searchedCounts_ ? i : -1;
    return -1;
}

void PeaksController::forgetIfStale()
{
    // When findings exist but no longer match their curve, the selection and all three panel
    // tables are emptied.
    if (!findings_ || searchedCurve() >= 0)
        return;
    findings_.reset();
    searchedCounts_.clear();
    selected_ = -1;
    panel_.setPeaks(ResultTable());
    panel_.setElements(ResultTable());
    panel_.setCandidates(QString(), ResultTable());
}

const PeakFindings* PeaksController::findings() const
{
    // A non-negative index implies `findings_` holds a value, so the dereference only happens when
    // there is something to point at.
    return searchedCurve() >= 0 ? &*findings_ : nullptr;
}

void PeaksController::mnFindPeaksClick()
{
    if (!flags_.toolsIdle)
        return;
    const CurveStore& store = store_;
    const int curve = store.activeCurve;
    if (!store.HasRealCurves() || curve < 0 || curve >= store.count()) {
        prompts_.message(NoCurveMessage);
        return;
    }
    // The id and a copy of the counts are kept so that searchedCurve can later tell whether this
    // search still describes the curve.
    const PeakSearchOptions options = peakSearchOptions(calibration_, settings_, significance);
    findings_ = findPeaks(store, curve, options);
    curveId_ = store.curve(curve).id;
    searchedCounts_ = store.curve(curve).y;
    // Old peak indices mean nothing for the new findings.
    selected_ = -1;
    panel_.setPeaks(peakTable(*findings_));
    panel_.setElements(elementTable(*findings_));
    // A peak index of -1 asks for the candidate table with no peak chosen.
    panel_.setCandidates(QStringLiteral("Click a peak on the chart to see the lines it may be."),
                         candidateTable(*findings_, -1));
    panel_.showPage(ResultsPanel::Page::Peaks);
    results_.showPanel();
    status_.setText(0, QStringLiteral("Peaks of ") + store.title(curve) + QStringLiteral(": ") +
                           findingsSummary(*findings_));
    chart_.repaintChart();
}

void PeaksController::selectPeak(int peak)
{
    const PeakFindings* f = findings();
    // Rejects out-of-range rows, and any peak once the findings have gone stale.
    if (!f || peak < 0 || peak >= static_cast<int>(f->found.peaks.size()))
        return;
    selected_ = peak;
    panel_.selectPeakRow(peak);
    panel_.setCandidates(candidateCaption(*f, peak), candidateTable(*f, peak));
    chart_.repaintChart();
}

std::optional<QPoint> PeaksController::markPixel(int peak) const
{
    return marks_ ? marks_->markPixel(peak) : std::nullopt;
}

bool PeaksController::Chart1MouseDown(Qt::MouseButton button, QPoint pos)
{
    if (button != Qt::LeftButton)
        return false;
    // peakAt looks only at the x pixel; -1 means no mark lies under the click, and the click is
    // then left to the caller.
    const int peak = marks_ ? marks_->peakAt(pos.x()) : -1;
    if (peak < 0)
        return false;
    selectPeak(peak);
    results_.showPanel();
    panel_.showPage(ResultsPanel::Page::Peaks);
    return true;
}

} // namespace quarvel
