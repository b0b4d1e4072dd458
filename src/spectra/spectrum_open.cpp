// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "spectra/spectrum_open.h"

#include "base/prompts.h"
#include "spectra/curve_store.h"
#include "spectra/representation.h"
#include "values/calibration.h"
#include "values/settings.h"

#include <QSet>

#include <algorithm>

namespace quarvel {

namespace {

// Appends "I" until the title differs from those of the curves that were in
// the table before this Open: merging never gives two curves one title, and
// titles a file repeats itself come back as the file has them. The loop ends
// once the title is longer than every title in `taken`.
QString uniqueTitle(const QSet<QString>& taken, QString title)
{
    while (taken.contains(title))
        title += QLatin1Char('I');
    return title;
}

bool isComponentKind(QChar kind)
{
    return kind == QLatin1Char('G') || kind == QLatin1Char('E');
}

void switchToChannels(CurveStore& store, EnergyCalibration& calibration)
{
    if (!calibration.calAsE)
        return;
    calibration.calAsE = false;
    applyRepresentation(store, calibration);
}

// The bottom axis of an energy view given in channels, as the channel view
// shows the same stretch.
FileAxes inChannels(FileAxes axes, const EnergyCalibration& calibration)
{
    const double slope = calibration.slope();
    if (slope == 0.0)
        return axes;
    axes.xmin = (axes.xmin - calibration.offset()) / slope;
    axes.xmax = (axes.xmax - calibration.offset()) / slope;
    return axes;
}

bool addCurve(SpectrumCurveRecord&& record, CurveStore& store, const QSet<QString>& taken)
{
    const QString title = record.titledByStore ? QString() : uniqueTitle(taken, record.title);
    if (!store.CreateNewSpectrum(record.kind(), title))
        return false;
    const int c = store.count() - 1;
    if (!record.titledByStore)
        store.setTitle(c, title);
    store.setSlot(c, Comment, record.comment);
    store.setSlot(c, TElapsed, record.storedTime(TElapsed));
    store.setSlot(c, TFull, record.storedTime(TFull));
    store.propCurve = c;
    constexpr PropList lists[] = {PropList::Color, PropList::Line, PropList::Width,
                                  PropList::Symbol, PropList::Size};
    for (int n = ColorIdx; n <= SizeIdx; ++n)
        if (const std::optional<int> entry = record.displayIndex(n))
            store.applyListIndex(c, lists[n - ColorIdx], *entry);
    store.adoptCounts(c, std::move(record.counts));
    return true;
}

int droppableComponents(const CurveStore& store)
{
    return store.fitTempShown ? std::clamp(store.fitCompCount, 0, store.count()) : 0;
}

} // namespace

int freePlaces(const CurveStore& store)
{
    if (!store.HasRealCurves())
        return CurveStore::Capacity;
    return CurveStore::Capacity - (store.count() - droppableComponents(store));
}

QString mergeRefusal(const SpectrumDocument& document, const CurveStore& store)
{
    const int curves = static_cast<int>(document.curves.size());
    const int free = freePlaces(store);
    return curves > free ? tooManyCurvesText(curves, free) : QString();
}

int announcedChannels(const SpectrumDocument& document)
{
    return document.layout == SpectrumLayout::Ascii ? 0 : document.channels;
}

OpenOutcome applySpectrumDocument(SpectrumDocument doc, CurveStore& store,
                                  EnergyCalibration& calibration, Settings& settings,
                                  const FileAxes& currentAxes)
{
    OpenOutcome outcome;
    outcome.axes = currentAxes;
    // Checked before the settings and the calibration change, so that a file
    // that does not fit changes nothing.
    outcome.refused = mergeRefusal(doc, store);
    if (!outcome.refused.isEmpty())
        return outcome;
    if (doc.layout == SpectrumLayout::Mca && doc.older && doc.older->representationFlag != 1 &&
        calibration.calAsE)
        outcome.axes = inChannels(currentAxes, calibration);
    switchToChannels(store, calibration);
    store.chanNum = doc.channels;

    if (doc.calibration) {
        EnergyCalibration fromFile = calibration;
        fromFile.n1 = doc.calibration->n1;
        fromFile.n2 = doc.calibration->n2;
        fromFile.E1 = doc.calibration->E1;
        fromFile.E2 = doc.calibration->E2;
        if (fromFile.isRisingLine())
            calibration = fromFile;
        else
            outcome.calibrationRefused = true;
    }
    if (doc.settings)
        applyFileSettings(*doc.settings, settings);
    if (doc.older)
        settings.EfficiencyCorr = doc.older->responseFlag == 1;
    if (doc.axes)
        outcome.axes = *doc.axes;

    // The curves that stay: temporary fit components go with the first new
    // curve, so they neither count nor take titles.
    const int dropped = doc.curves.empty() ? 0 : droppableComponents(store);
    const int kept = store.HasRealCurves() ? store.count() - dropped : 0;
    QSet<QString> taken;
    for (int i = 0; i < kept; ++i)
        taken.insert(store.title(i));
    int trailingComponents = 0;
    for (SpectrumCurveRecord& record : doc.curves) {
        const bool component = isComponentKind(record.kind());
        if (!addCurve(std::move(record), store, taken))
            break; // cannot happen: the free places were counted above
        ++outcome.curvesAdded;
        trailingComponents = component ? trailingComponents + 1 : 0;
    }
    // Only the components at the end of the table can be dropped together;
    // those that a later curve follows stay ordinary curves.
    store.fitCompCount = std::min(store.fitCompCount, trailingComponents);

    store.activeCurve = store.count() - store.fitCompCount - 1;
    if (settings.SaveGauss && store.fitCompCount > 0) {
        store.fitCompCount = 0;
        store.fitTempShown = false;
    } else {
        store.fitTempShown = true;
    }
    if (store.HasRealCurves())
        for (int i = 0; i < store.count(); ++i)
            if (store.title(i).startsWith(QLatin1Char('N')))
                store.setStairs(i, settings.Stairs);

    calibration.calAsE = doc.calAsE && !outcome.calibrationRefused;
    if (calibration.calAsE)
        applyRepresentation(store, calibration);
    if (outcome.calibrationRefused) {
        // The file's axes are in its own energies, which mean nothing here.
        if (doc.calAsE) {
            outcome.axes.xmin = 1;
            outcome.axes.xmax = store.chanNum;
        }
        store.prompts().message(BadFileCalibrationMessage, WarningTitle);
    }
    outcome.calAsE = calibration.calAsE;
    store.dataChanged = store.count() != static_cast<int>(doc.curves.size());
    store.requestRepaint();
    return outcome;
}

SpectrumDocument documentFromStore(const CurveStore& store, const EnergyCalibration& calibration,
                                   const Settings& settings, const FileAxes& axes,
                                   StoreCounts counts)
{
    SpectrumDocument doc;
    doc.layout = SpectrumLayout::Mc2;
    doc.channels = store.chanNum;
    doc.calAsE = calibration.calAsE;
    doc.calibration =
        CalibrationPoints{calibration.n1, calibration.n2, calibration.E1, calibration.E2};
    doc.settings = fileSettingsOf(settings);
    doc.axes = axes;
    if (!store.HasRealCurves())
        return doc;
    doc.curves.reserve(static_cast<std::size_t>(store.count()));
    for (int i = 0; i < store.count(); ++i) {
        SpectrumCurveRecord record;
        record.title = store.title(i);
        record.comment = store.slot(i, Comment);
        for (int n = TElapsed; n <= SizeIdx; ++n)
            record.slotTexts[static_cast<std::size_t>(n - TElapsed)] = store.slot(i, n);
        // Curves that were never measured carry no times; a field must not be
        // empty, or the line would read back shifted.
        for (int n : {TElapsed, TFull})
            if (record.slotTexts[static_cast<std::size_t>(n - TElapsed)].isEmpty())
                record.slotTexts[static_cast<std::size_t>(n - TElapsed)] = QStringLiteral("0");
        record.hasDisplaySlots = true;
        if (counts == StoreCounts::Lent)
            record.lentCounts = store.curve(i).y;
        else
            record.counts = store.curve(i).y;
        doc.curves.push_back(std::move(record));
    }
    return doc;
}

} // namespace quarvel
