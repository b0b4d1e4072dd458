// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "keyboard_check.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace quarvel::keyboard {

namespace {

// Drops every '&' mnemonic mark and surrounding blanks, so a caption compares equal to the
// accessible name.
QString plain(QString text)
{
    text.remove(QLatin1Char('&'));
    return text.trimmed();
}

// QRect::bottom() is inclusive (top + height - 1), hence the + 1. Example: a at top 0, height 20
// (bottom 19); b at top 12, height 20 gives overlap 8, and 16 < 20 is no row; at top 10 the
// overlap is 10 and 20 >= 20 is one row. Disjoint rects give a negative overlap and so false.
bool sameRow(const QRect& a, const QRect& b)
{
    const int overlap = std::min(a.bottom(), b.bottom()) - std::max(a.top(), b.top()) + 1;
    return 2 * overlap >= std::min(a.height(), b.height());
}

// Builds the text of failure messages: class name, button text if there is one, else the tooltip,
// and the position within the window.
QString describe(const QWidget* w)
{
    QString caption = w->toolTip();
    if (const auto* b = qobject_cast<const QAbstractButton*>(w); b && !b->text().isEmpty())
        caption = b->text();
    return QStringLiteral("%1 '%2' at (%3,%4)")
        .arg(QString::fromLatin1(w->metaObject()->className()), caption)
        .arg(placeIn(w, w->window()).x())
        .arg(placeIn(w, w->window()).y());
}

// The buttons of the exclusive set `w` belongs to, `w` alone when none: Tab
// stops once in such a set, the arrow keys move within it.
std::vector<const QWidget*> exclusiveSet(const QWidget* w)
{
    const auto* button = qobject_cast<const QAbstractButton*>(w);
    // A QButtonGroup that is exclusive decides the set before the parent is looked at.
    if (button && button->group() && button->group()->exclusive()) {
        const auto members = button->group()->buttons();
        return {members.begin(), members.end()};
    }
    if (!button || !button->autoExclusive() || !w->parentWidget())
        return {w};
    // Auto-exclusive buttons group by parent, so the set is every auto-exclusive direct child of
    // the same parent, `w` among them.
    std::vector<const QWidget*> set;
    for (const QAbstractButton* b :
         w->parentWidget()->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly))
        if (b->autoExclusive())
            set.push_back(b);
    return set;
}

// Tab enters an exclusive set only at one of its buttons, so reaching any member counts for all.
bool reached(const QWidget* w, const std::vector<QWidget*>& visited)
{
    for (const QWidget* member : exclusiveSet(w))
        if (std::find(visited.begin(), visited.end(), member) != visited.end())
            return true;
    return false;
}

} // namespace

QRect placeIn(const QWidget* w, const QWidget* window)
{
    return {w->mapTo(window, QPoint(0, 0)), w->size()};
}

bool readsAfter(const QRect& a, const QRect& b)
{
    if (sameRow(a, b))
        return b.left() > a.left();
    return b.center().y() > a.center().y();
}

std::vector<QWidget*> tabStops(QWidget* window)
{
    std::vector<QWidget*> stops;
    // findChildren searches the whole tree; the window() test drops widgets of child top-level
    // windows, isVisibleTo drops hidden tab pages, and a widget with a focus proxy is left out
    // because focus moves to the proxy.
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (w->window() == window && w->isVisibleTo(window) && w->focusProxy() == nullptr &&
            (w->focusPolicy() & Qt::TabFocus) != 0)
            stops.push_back(w);
    }
    return stops;
}

std::vector<QWidget*> tabWalk(QWidget* window)
{
    std::vector<QWidget*> stops = tabStops(window);
    // Tab skips disabled controls; tabStops keeps them so their names are still checked.
    std::erase_if(stops, [](QWidget* w) { return !w->isEnabled(); });
    if (stops.empty())
        return {};
    // readsAfter(a, b) means a comes before b, so min_element yields the control read first.
    QWidget* first =
        *std::min_element(stops.begin(), stops.end(), [window](QWidget* a, QWidget* b) {
            return readsAfter(placeIn(a, window), placeIn(b, window));
        });
    // Key presses only move focus in the active window; processEvents lets the activation arrive
    // before it is checked.
    window->activateWindow();
    QCoreApplication::processEvents();
    if (QApplication::activeWindow() != window) {
        ADD_FAILURE() << "the window could not be activated";
        return {};
    }
    first->setFocus(Qt::TabFocusReason);
    std::vector<QWidget*> visited{first};
    // Each stop once, and one press more to come back to the first.
    for (std::size_t i = 0; i < stops.size() + 1; ++i) {
        QWidget* before = QApplication::focusWidget();
        QTest::keyClick(before, Qt::Key_Tab);
        QWidget* now = QApplication::focusWidget();
        // Returning to first ends a full round and is not recorded again, so each visited control
        // appears once; focus that stays put or vanishes ends the walk too.
        if (now == first || now == before || now == nullptr)
            break;
        visited.push_back(now);
    }
    if (QApplication::focusWidget() != first)
        ADD_FAILURE() << "Tab did not come back to the first control; it stays on "
                      << (QApplication::focusWidget() ? describe(QApplication::focusWidget())
                                                      : QStringLiteral("nothing"))
                             .toStdString();
    return visited;
}

QString spokenName(QWidget* w)
{
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    // A missing interface gives an empty name, which the caller reports as unnamed.
    if (a == nullptr)
        return {};
    const QString name = a->text(QAccessible::Name).trimmed();
    auto* combo = qobject_cast<QComboBox*>(w);
    // A combo box whose accessible name is empty or only its current item falls back to its label
    // relation, then to its description.
    if (combo == nullptr || (!name.isEmpty() && name != combo->currentText()))
        return name;
    const auto labels = a->relations(QAccessible::Label);
    if (!labels.isEmpty())
        return plain(labels.first().first->text(QAccessible::Name));
    return a->text(QAccessible::Description).trimmed();
}

QStringList visibleCaptions(QWidget* w, QWidget* window)
{
    QStringList captions;
    if (const auto* b = qobject_cast<const QAbstractButton*>(w); b && !b->text().isEmpty())
        captions << plain(b->text());
    if (const auto* tabs = qobject_cast<const QTabBar*>(w))
        captions << plain(tabs->tabText(tabs->currentIndex()));
    if (!w->toolTip().isEmpty())
        captions << plain(w->toolTip());

    const QRect at = placeIn(w, window);
    const QLabel* left = nullptr;
    const QLabel* right = nullptr;
    // Searches all labels of the window, not just siblings, for the nearest one on the control's
    // row.
    for (const QLabel* label : window->findChildren<QLabel*>()) {
        const QRect l = placeIn(label, window);
        if (!label->isVisibleTo(window) || plain(label->text()).isEmpty() || !sameRow(at, l))
            continue;
        // A left label must end at or before the control's left edge; the one with the greatest
        // right edge is nearest. The right side mirrors this with the smallest left edge.
        if (l.right() <= at.left() && (!left || l.right() > placeIn(left, window).right()))
            left = label;
        if (l.left() >= at.right() && (!right || l.left() < placeIn(right, window).left()))
            right = label;
    }
    for (const QLabel* label : {left, right})
        if (label)
            captions << plain(label->text());

    // Only the innermost group box below the window gives its title.
    if (!left && !right) {
        for (QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
            if (const auto* group = qobject_cast<QGroupBox*>(p)) {
                captions << plain(group->title());
                break;
            }
    }
    return captions;
}

void expectNamedInReadingOrder(QWidget* window, const QString& what)
{
    SCOPED_TRACE(what.toStdString());
    const std::vector<QWidget*> stops = tabStops(window);
    EXPECT_FALSE(stops.empty());
    // Disabled stops are included here: they must be named although Tab skips them.
    for (QWidget* w : stops) {
        const QString name = spokenName(w);
        const QStringList captions = visibleCaptions(w, window);
        EXPECT_FALSE(name.isEmpty()) << describe(w).toStdString() << " has no name";
        EXPECT_TRUE(captions.contains(name))
            << describe(w).toStdString() << " is named '" << name.toStdString()
            << "', the user sees '" << captions.join(QStringLiteral("' / '")).toStdString() << "'";
    }

    const std::vector<QWidget*> visited = tabWalk(window);
    // Compares each visited control with the one before it, so a walk of zero or one control
    // checks no order.
    for (std::size_t i = 1; i < visited.size(); ++i)
        EXPECT_TRUE(readsAfter(placeIn(visited[i - 1], window), placeIn(visited[i], window)))
            << "Tab goes from " << describe(visited[i - 1]).toStdString() << " to "
            << describe(visited[i]).toStdString();
    for (QWidget* w : stops) {
        // Disabled controls are not reachable by Tab, so only enabled ones must be reached.
        if (w->isEnabled()) {
            EXPECT_TRUE(reached(w, visited)) << "Tab never reaches " << describe(w).toStdString();
        }
    }
}

} // namespace quarvel::keyboard
