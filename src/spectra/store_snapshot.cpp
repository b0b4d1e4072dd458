// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "spectra/store_snapshot.h"

#include "values/settings.h"

#include <cstring>
#include <unordered_map>
#include <utility>

namespace quarvel {

namespace {

// Counts the allocated capacity at two bytes per QChar, so this estimates the heap a text holds
// rather than its length.
std::size_t textBytes(const QString& text)
{
    return static_cast<std::size_t>(text.capacity()) * sizeof(QChar);
}

std::size_t curveBytes(const Curve& c)
{
    // Uses the capacity of both point vectors, not their size, plus the Curve itself and every
    // text it owns.
    std::size_t n = sizeof(Curve) + (c.x.capacity() + c.y.capacity()) * sizeof(double);
    n += textBytes(c.title);
    for (const QString& m : c.meta)
        n += textBytes(m);
    return n;
}

std::size_t tableBytes(const std::vector<Curve>& curves)
{
    std::size_t n = 0;
    for (const Curve& c : curves)
        n += curveBytes(c);
    return n;
}

// Bit for bit: a NaN equals itself, and -0 differs from 0, as in the file.
bool samePoints(const std::vector<double>& a, const std::vector<double>& b)
{
    // memcmp compares bit patterns: NaN against NaN is equal, -0.0 against 0.0 differs. Empty
    // vectors count as equal without their data pointers being touched.
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

bool sameLooks(const Curve& a, const Curve& b)
{
    return a.title == b.title && a.meta == b.meta && a.color == b.color &&
           a.curveColor == b.curveColor && a.lineStyle == b.lineStyle &&
           a.lineWidth == b.lineWidth && a.symbol == b.symbol &&
           a.symbolVisible == b.symbolVisible && a.symbolFill == b.symbolFill &&
           a.symbolOutline == b.symbolOutline && a.symbolSize == b.symbolSize &&
           a.stairs == b.stairs && a.inLegend == b.inLegend && a.onHiddenAxis == b.onHiddenAxis &&
           a.shown == b.shown;
}

// Identity and revision say which record it is, not what it holds.
bool sameCurve(const Curve& a, const Curve& b)
{
    return sameLooks(a, b) && samePoints(a.x, b.x) && samePoints(a.y, b.y);
}

bool sameCalibration(const EnergyCalibration& a, const EnergyCalibration& b)
{
    // Only the two calibration points and the representation flag are compared.
    return a.n1 == b.n1 && a.n2 == b.n2 && a.E1 == b.E1 && a.E2 == b.E2 && a.calAsE == b.calAsE;
}

} // namespace

std::size_t StoreSnapshot::bytes() const
{
    return sizeof(StoreSnapshot) + tableBytes(curves);
}

// Estimates what a snapshot of the live store would take, since takeSnapshot copies the whole
// curve table.
std::size_t snapshotBytes(const CurveStore& store)
{
    return sizeof(StoreSnapshot) + tableBytes(store.curves());
}

StoreSnapshot takeSnapshot(const CurveStore& store, const EnergyCalibration& calibration,
                           const Settings& settings)
{
    StoreSnapshot s;
    // The snapshot holds its own copy of every curve, so later edits to the store leave it as it
    // was.
    s.curves = store.curves();
    s.chanNum = store.chanNum;
    s.activeCurve = store.activeCurve;
    s.fitCompCount = store.fitCompCount;
    s.fitTempShown = store.fitTempShown;
    s.fitCounter = store.fitCounter;
    s.mathCounter = store.mathCounter;
    s.avCounter = store.avCounter;
    s.nCounter = store.nCounter;
    s.dataChanged = store.dataChanged;
    s.saveGeneration = store.saveGeneration;
    s.calibration = calibration;
    s.settings = fileSettingsOf(settings);
    return s;
}

void exchangeSnapshot(StoreSnapshot& held, CurveStore& store, EnergyCalibration& calibration,
                      Settings& settings, bool withSettings)
{
    // The counters and the calibration are swapped, not copied, so afterwards the snapshot holds
    // the state the store gave up.
    std::swap(held.chanNum, store.chanNum);
    std::swap(held.activeCurve, store.activeCurve);
    std::swap(held.fitCompCount, store.fitCompCount);
    std::swap(held.fitTempShown, store.fitTempShown);
    std::swap(held.fitCounter, store.fitCounter);
    std::swap(held.mathCounter, store.mathCounter);
    std::swap(held.avCounter, store.avCounter);
    std::swap(held.nCounter, store.nCounter);
    std::swap(held.calibration, calibration);
    // Without withSettings the live settings stay and the snapshot keeps the ones it already had.
    if (withSettings) {
        const FileSettings live = fileSettingsOf(settings);
        applyFileSettings(held.settings, settings);
        held.settings = live;
    }

    // A state matches the file on disk only as long as no other save came
    // between; the file then holds something else.
    const bool unsaved = held.saveGeneration == store.saveGeneration ? held.dataChanged : true;
    // The store's own flag and generation go into the snapshot before the store's flag is
    // overwritten, so the snapshot describes the outgoing state.
    held.dataChanged = store.dataChanged;
    held.saveGeneration = store.saveGeneration;
    store.dataChanged = unsaved;

    // The dialog's curve index belongs to the table that goes.
    store.propCurve = -1;
    store.exchangeCurves(held.curves);
}

bool sameContent(const StoreSnapshot& s, const CurveStore& store,
                 const EnergyCalibration& calibration, const Settings& settings)
{
    const std::vector<Curve>& live = store.curves();
    // The scalar fields and the curve count are checked first, before the points of each curve.
    // dataChanged and saveGeneration are not compared, so two states that differ only in whether
    // they were saved count as the same.
    if (s.chanNum != store.chanNum || s.activeCurve != store.activeCurve ||
        s.fitCompCount != store.fitCompCount || s.fitTempShown != store.fitTempShown ||
        s.fitCounter != store.fitCounter || s.mathCounter != store.mathCounter ||
        s.avCounter != store.avCounter || s.nCounter != store.nCounter ||
        !sameCalibration(s.calibration, calibration) ||
        !(s.settings == fileSettingsOf(settings)) || s.curves.size() != live.size())
        return false;
    for (std::size_t i = 0; i < live.size(); ++i)
        if (!sameCurve(s.curves[i], live[i]))
            return false;
    return true;
}

CurveChanges compareCurves(const StoreSnapshot& before, const CurveStore& after)
{
    CurveChanges changes;
    // Each curve found by id is erased from this map, so the entries left after the loop are the
    // curves that were removed.
    std::unordered_map<std::uint64_t, const Curve*> old;
    for (const Curve& c : before.curves)
        old.emplace(c.id, &c);
    // A table holding only the placeholder curve had nothing real, so that curve going away is not
    // reported as a removal.
    const bool wasEmpty = before.curves.size() == 1 &&
                          before.curves.front().title == CurveStore::PlaceholderTitle;
    for (const Curve& c : after.curves()) {
        const auto found = old.find(c.id);
        if (found == old.end()) {
            // A new curve counts as added only when the store has real curves, so a placeholder
            // that appears after the last curve is removed is not listed.
            if (after.HasRealCurves())
                changes.added << c.title;
            continue;
        }
        const Curve& o = *found->second;
        old.erase(found);
        if (o.shown && !c.shown)
            changes.hidden << c.title;
        else if (!o.shown && c.shown)
            changes.shown << c.title;
        // sameLooks compares the shown flag, so a curve that was hidden or shown is listed as
        // changed as well.
        if (!sameCurve(o, c))
            changes.changed << c.title;
    }
    if (!wasEmpty)
        for (const Curve& c : before.curves)
            if (old.contains(c.id))
                changes.removed << c.title;
    // Out-of-range indices such as -1 give id 0. Comparing ids rather than indices means the
    // active curve has moved when the same index now holds another curve, but not when the same
    // curve only changed its place.
    const auto activeId = [](const std::vector<Curve>& curves, int index) -> std::uint64_t {
        return index >= 0 && index < static_cast<int>(curves.size())
                   ? curves[static_cast<std::size_t>(index)].id
                   : 0;
    };
    changes.activeMoved =
        activeId(before.curves, before.activeCurve) != activeId(after.curves(), after.activeCurve);
    return changes;
}

} // namespace quarvel
