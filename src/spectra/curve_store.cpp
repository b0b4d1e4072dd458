// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "spectra/curve_store.h"

#include "base/prompts.h"
#include "values/calibration.h"
#include "values/settings.h"

#include <algorithm>

namespace quarvel {

CurveStore::CurveStore(Prompts& prompts, const Settings& settings,
                       const EnergyCalibration& calibration, QObject* parent)
    : QObject(parent), prompts_(prompts), settings_(settings), calibration_(calibration)
{
    // The table starts with the placeholder, so it is never empty.
    CreatePlaceholder();
}

bool CurveStore::HasRealCurves() const
{
    // The table counts as empty only when it holds exactly one curve and that curve has the
    // placeholder's title.
    return !(curves_.size() == 1 && curves_.front().title == PlaceholderTitle);
}

void CurveStore::CreatePlaceholder()
{
    Curve c;
    c.title = PlaceholderTitle;
    // All four colours are white, so the placeholder draws in white.
    c.color = c.curveColor = c.symbolFill = c.symbolOutline = White;
    c.id = nextId_++;
    curves_.push_back(std::move(c));
}

void CurveStore::freeLast(int n)
{
    // The loop stops early once the table is empty, so asking for more curves than exist is
    // harmless.
    for (int i = 0; i < n && !curves_.empty(); ++i)
        curves_.pop_back();
}

QString CurveStore::nextNTitle(int c)
{
    for (;;) {
        // The counter is never reset here, so numbers keep going up until clearAll; with nCounter
        // at 2 and an "N3" already among indices 0..c, the call returns "N4".
        ++nCounter;
        const QString candidate = QStringLiteral("N") + QString::number(nCounter);
        bool inUse = false;
        for (int i = 0; i <= c && i < count(); ++i)
            inUse = inUse || curves_[static_cast<std::size_t>(i)].title == candidate;
        if (!inUse)
            return candidate;
    }
}

bool CurveStore::CreateNewSpectrum(QChar kind, const QString& name)
{
    const int realCount = HasRealCurves() ? count() : 0;
    // Fit components that are currently shown will be freed below, so they do not count against
    // the capacity. For example, 101 real curves of which 3 are shown components leave 98, which
    // is below 101, and the curve is created.
    const int droppable = fitTempShown ? std::min(fitCompCount, realCount) : 0;
    if (realCount - droppable >= Capacity) {
        prompts_.message(MaximumMessage);
        return false;
    }

    dataChanged = true;
    // The placeholder is removed before appending, so the first real curve gets index 0.
    if (!HasRealCurves())
        curves_.clear();
    if (fitTempShown) {
        freeLast(fitCompCount);
        fitCompCount = 0;
        fitTempShown = false;
    }

    const int c = count();
    Curve curve;
    curve.id = nextId_++;
    // Colours cycle through the six defaults by index, so index 7 gets colour 1; slot 4 records
    // the same index.
    const Rgb colour = defaultColors[static_cast<std::size_t>(c % 6)];
    curve.color = curve.curveColor = curve.symbolFill = curve.symbolOutline = colour;

    const char16_t k = kind.unicode();
    // Gauss components, and element components outside the element preview, are left out of the
    // legend and take the colour of the curve before them when Gauss curves are not saved.
    const bool componentRule = (k == u'G' && !settings_.SaveGauss) ||
                               (k == u'E' && !settings_.SaveGauss && !elementPreviewActive);
    switch (k) {
    case u'N':
        curve.title = nextNTitle(c);
        curve.stairs = settings_.Stairs;
        break;
    case u'F':
        // The fit, math and average counters are only read here; the title uses the next number,
        // counter + 1.
        curve.title = QStringLiteral("Fit") + QString::number(fitCounter + 1);
        break;
    case u'G':
        curve.title = QStringLiteral("Gauss") + QString::number(fitCompCount + 1);
        ++fitCompCount;
        break;
    case u'E':
        curve.title = name;
        ++fitCompCount;
        break;
    case u'M':
        curve.title = QStringLiteral("Math") + QString::number(mathCounter + 1);
        break;
    case u'A':
        curve.title = QStringLiteral("Av") + QString::number(avCounter + 1);
        break;
    default:
        break;
    }
    if (componentRule) {
        if (c > 0)
            curve.color = curve.symbolFill = curve.symbolOutline = curves_.back().color;
        curve.inLegend = false;
    }

    curve.x.resize(static_cast<std::size_t>(chanNum));
    curve.y.assign(static_cast<std::size_t>(chanNum), 0.0);
    // Channels are numbered from 1, so x[0] holds the value of channel 1.
    for (int ch = 1; ch <= chanNum; ++ch)
        curve.x[static_cast<std::size_t>(ch - 1)] = calibration_.xOfChannel(ch);

    curve.meta[ColorIdx - 1] = QString::number(c % 6);
    curve.meta[LineIdx - 1] = QStringLiteral("0");
    curve.meta[WidthIdx - 1] = QStringLiteral("0");
    curve.meta[SymbolIdx - 1] = QStringLiteral("0");
    curve.meta[SizeIdx - 1] = QStringLiteral("4");

    curves_.push_back(std::move(curve));
    activeCurve = c;

    if (c == 99)
        prompts_.message(MaximumMessage);
    return true;
}

int CurveStore::NewMeasuredSpectrum()
{
    if (!CreateNewSpectrum(QLatin1Char('N')))
        return -1;
    const int c = count() - 1;
    setSlot(c, Comment, QString());
    setSlot(c, TElapsed, QStringLiteral("0"));
    setSlot(c, TFull, QString::number(settings_.TFull_Default));
    return c;
}

int CurveStore::lastShownIndex() const
{
    for (int i = count() - 1; i >= 0; --i)
        if (curves_[static_cast<std::size_t>(i)].shown)
            return i;
    return -1;
}

void CurveStore::DeleteCurve(int p)
{
    if (p < 0 || p >= count() || !HasRealCurves())
        return;
    dataChanged = true;
    // An index inside the fit components is not deleted on its own; only dataChanged is set.
    if (p > count() - fitCompCount - 1)
        return;

    // Deleting the curve just before the fit components frees it together with all of them. For
    // example, with 6 curves and 2 components, p = 3 frees indices 3, 4 and 5.
    if (count() - fitCompCount == p + 1) {
        freeLast(count() - p);
        fitCompCount = 0;
        fitTempShown = false;
    } else {
        curves_.erase(curves_.begin() + p);
    }

    // When the active curve was removed or has moved down, the last shown curve becomes active; -1
    // is used when no curve is shown.
    if (activeCurve >= p) {
        const int last = lastShownIndex();
        activeCurve = last < 0 ? -1 : std::max(-1, last - fitCompCount);
    }
    if (curves_.empty()) {
        activeCurve = -1;
        CreatePlaceholder();
    }
    requestRepaint();
}

void CurveStore::DropFitComponents()
{
    // std::min stops the call from freeing more curves than exist, and the placeholder is brought
    // back if the table is left empty.
    freeLast(std::min(fitCompCount, count()));
    fitCompCount = 0;
    fitTempShown = false;
    if (curves_.empty())
        CreatePlaceholder();
    if (activeCurve >= count())
        activeCurve = HasRealCurves() ? count() - 1 : -1;
}

void CurveStore::showCurve(int index)
{
    Curve& c = curveAt(index);
    // Showing restores the saved colour for the line and the symbol outline and makes the symbol
    // hollow.
    c.color = c.symbolOutline = c.curveColor;
    c.symbolFill = White;
    c.shown = true;
    c.onHiddenAxis = false;
    requestRepaint();
}

bool CurveStore::hideCurve(int index)
{
    int shownCount = 0;
    for (const Curve& c : curves_)
        shownCount += c.shown ? 1 : 0;
    // At least one curve must stay shown; a refused hide still asks for a repaint.
    if (shownCount < 2) {
        requestRepaint();
        return false;
    }
    // Hiding the curve that directly precedes the shown fit components drops those components
    // first. The index stays valid because it lies before them.
    if (fitTempShown && index == count() - fitCompCount - 1)
        DropFitComponents();
    Curve& c = curveAt(index);
    c.color = c.symbolOutline = c.symbolFill = White;
    c.shown = false;
    c.onHiddenAxis = true;
    if (index == activeCurve) {
        const int last = lastShownIndex();
        activeCurve = last < 0 ? -1 : std::max(-1, last - fitCompCount);
    }
    requestRepaint();
    return true;
}

bool CurveStore::setShown(int index, bool shown)
{
    if (shown) {
        showCurve(index);
        return true;
    }
    // A refused hide leaves the curve shown, so the call returns true in that case.
    return !hideCurve(index);
}

void CurveStore::setActive(int index)
{
    // Placeholder and fit-component indices, and hidden curves, never become active; a repaint is
    // requested either way.
    if (index >= 0 && index < count() - fitCompCount && curve(index).shown && HasRealCurves())
        activeCurve = index;
    requestRepaint();
}

void CurveStore::clearAll(int newChanNum)
{
    curves_.clear();
    CreatePlaceholder();
    activeCurve = -1;
    dataChanged = false;
    chanNum = newChanNum;
    // All title counters start again from zero, so the next measured curve is named N1 again.
    fitCounter = nCounter = mathCounter = avCounter = fitCompCount = 0;
    fitTempShown = false;
    elementPreviewActive = false;
    requestRepaint();
}

void CurveStore::exchangeCurves(std::vector<Curve>& curves)
{
    curves_.swap(curves);
    // Fresh ids keep views from reusing what they drew for records that were swapped out.
    for (Curve& c : curves_)
        c.id = nextId_++;
    if (curves_.empty())
        CreatePlaceholder();
    requestRepaint();
}

void CurveStore::rewriteX(const EnergyCalibration& calibration)
{
    for (Curve& c : curves_) {
        for (std::size_t k = 0; k < c.x.size(); ++k)
            c.x[k] = calibration.xOfChannel(static_cast<int>(k) + 1);
        // The revision is bumped because x changed even though the counts did not.
        ++c.revision;
    }
}

QString CurveStore::slot(int index, int n) const
{
    // at() throws for a slot number outside 1..8.
    return curve(index).meta.at(static_cast<std::size_t>(n - 1));
}

bool CurveStore::setSlot(int index, int n, const QString& text)
{
    // Only slots 1..3 can be written here; slots 4..8 change through applyListIndex.
    if (n < Comment || n > TFull)
        return false;
    curveAt(index).meta.at(static_cast<std::size_t>(n - 1)) = text;
    return true;
}

void CurveStore::setTitle(int index, const QString& title)
{
    curveAt(index).title = title;
}

bool CurveStore::applyListIndex(int index, PropList list, int entry)
{
    if (index < 0 || index >= count() || entry < 0 || entry >= listSize(list))
        return false;
    Curve& c = curveAt(index);
    const auto e = static_cast<std::size_t>(entry);
    switch (list) {
    case PropList::Color:
        // Choosing a colour sets all four colours, which also resets the symbol fill to that
        // colour.
        c.color = c.curveColor = c.symbolOutline = c.symbolFill = DefaultColors[e];
        break;
    case PropList::Line:
        c.lineStyle = LineTable[e];
        break;
    case PropList::Width:
        c.lineWidth = entry + 1;
        break;
    case PropList::Symbol: {
        const SymbolEntry& s = SymbolTable[e];
        c.symbolVisible = s.visible;
        if (s.visible)
            c.symbol = s.shape;
        // Entries marked Keep, the hidden symbol and the crosses, leave the fill as it was.
        if (s.fill == SymbolEntry::Hollow)
            c.symbolFill = White;
        else if (s.fill == SymbolEntry::Filled)
            c.symbolFill = c.color;
        break;
    }
    case PropList::Size:
        c.symbolSize = entry + 1;
        break;
    }
    // The slot stores the entry index as text, the same form CreateNewSpectrum writes.
    c.meta.at(static_cast<std::size_t>(slotOf(list) - 1)) = QString::number(entry);
    requestRepaint();
    return true;
}

void CurveStore::setStairs(int index, bool on)
{
    curveAt(index).stairs = on;
}

void CurveStore::setY(int index, int point, double value)
{
    Curve& c = curveAt(index);
    c.y.at(static_cast<std::size_t>(point)) = value;
    ++c.revision;
}

void CurveStore::addY(int index, int point, double value)
{
    Curve& c = curveAt(index);
    c.y.at(static_cast<std::size_t>(point)) += value;
    ++c.revision;
}

void CurveStore::adoptCounts(int index, std::vector<double>&& counts)
{
    Curve& c = curveAt(index);
    // The counts are fitted to the curve's current length: extra values are cut off and missing
    // ones become 0.
    counts.resize(c.y.size(), 0.0);
    c.y.swap(counts);
    ++c.revision;
}

void CurveStore::resetCounts(int index)
{
    Curve& c = curveAt(index);
    std::fill(c.y.begin(), c.y.end(), 0.0);
    ++c.revision;
}

} // namespace quarvel
