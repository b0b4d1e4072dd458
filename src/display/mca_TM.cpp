// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/mca_TM.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>

#include <algorithm>

namespace quarvel {

namespace {

// The %1 takes a background colour: paintPanels fills in white for every panel, and zClick fills
// in red for the clicked one.
const QString PanelStyle =
    QStringLiteral("QPushButton { background: %1; border: 1px solid #404040; font: 8pt Arial; "
                   "padding: 0px; }");

} // namespace

// The window flags give a title bar with minimise and close boxes but no maximise box.
// createComponents must run before FormCreate, because FormCreate sets the checkboxes and hides
// widgets that only exist once createComponents has built them.
TFormTM::TFormTM(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FormTM"));
    setWindowTitle(QStringLiteral("Periodic Table"));
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(176, 176, 247));
    setPalette(p);
    setAutoFillBackground(true);
    createComponents();
    FormCreate();
}

void TFormTM::createComponents()
{
    // A Z that panelPosition places nowhere gets no button, so panel(Z) returns nullptr for it.
    // The lambda captures Z by value, so each button reports its own number. NoFocus keeps a click
    // on a panel from taking the keyboard focus.
    for (int Z = 1; Z <= LastPanelZ; ++Z) {
        const std::optional<QPoint> at = panelPosition(Z);
        if (!at)
            continue;
        auto* b = new QPushButton(panelSymbol(Z), this);
        b->setObjectName(QStringLiteral("z%1").arg(Z));
        b->setGeometry(at->x(), at->y(), 21, 21);
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QPushButton::clicked, this, [this, Z] { zClick(Z); });
        panels_[Z] = b;
    }

    // adjustSize fits each label to its first text, so the given x and y place its top-left corner
    // exactly.
    auto label = [this](const QString& text, int x, int y, bool bold) {
        auto* l = new QLabel(text, this);
        QFont f(QStringLiteral("Arial"));
        f.setPixelSize(12);
        f.setBold(bold);
        l->setFont(f);
        l->move(x, y);
        l->adjustSize();
        return l;
    };
    label(QStringLiteral("Calculator of X-Ray Energies for"), 45, 6, false);
    label(QStringLiteral("K- and L-Series, 0 to 35 keV"), 45, 24, true);
    lbElement = label(QStringLiteral("Choose the element:"), 7, 173, true);
    lbElement->setObjectName(QStringLiteral("lbElement"));
    // The fixed width keeps the longer element text that showTexts sets later from being clipped
    // to the size of the first prompt.
    lbElement->setFixedWidth(350);
    lbK = label(QStringLiteral("K-Series"), 7, 195, false);
    lbL = label(QStringLiteral("L-Series"), 7, 219, false);
    lbDisplay = label(QStringLiteral("Show in Graph:"), 7, 248, false);

    // The fields start FieldWidth wide. fitFieldsToTexts widens them when a line of energies needs
    // more room.
    auto field = [this](int y) {
        auto* e = new QLineEdit(this);
        e->setReadOnly(true);
        e->setGeometry(62, y, FieldWidth, 21);
        return e;
    };
    eK = field(192);
    eL = field(216);
    lbK->setBuddy(eK);
    lbL->setBuddy(eL);
    cbK = new QCheckBox(QStringLiteral("K-Series"), this);
    cbK->move(100, 246);
    cbL = new QCheckBox(QStringLiteral("L-Series"), this);
    cbL->move(180, 246);
    connect(cbK, &QCheckBox::clicked, this, [this] { cbKClick(); });
    connect(cbL, &QCheckBox::clicked, this, [this] { cbLClick(); });
    btElSpectrum = new QPushButton(QStringLiteral("Spectrum"), this);
    btElSpectrum->setGeometry(280, 243, 80, 25);
    connect(btElSpectrum, &QPushButton::clicked, this, [this] { btElSpectrumClick(); });

    mList = new QPlainTextEdit(this);
    mList->setReadOnly(true);
    mList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mList->setGeometry(7, 292, 265, 100);
    const QString listHint = QStringLiteral("Added elements");
    mList->setToolTip(listHint);
    mList->setAccessibleName(listHint);
    // The handler is passed as a member pointer, so one helper serves Add, Delete and Ready.
    auto button = [this](const QString& text, int y, void (TFormTM::*handler)()) {
        auto* b = new QPushButton(text, this);
        b->setGeometry(282, y, 80, 25);
        connect(b, &QPushButton::clicked, this, [this, handler] { (this->*handler)(); });
        return b;
    };
    btAdd = button(QStringLiteral("Add"), 292, &TFormTM::btAddClick);
    btDelete = button(QStringLiteral("Delete"), 330, &TFormTM::btDeleteClick);
    btReady = button(QStringLiteral("Ready"), 367, &TFormTM::btReadyClick);

    // The label has the same 16 by 66 size as the picture FormCreate draws into it.
    imLines = new QLabel(this);
    imLines->setGeometry(43, 103, 16, 66);

    lbK->setObjectName(QStringLiteral("lbK"));
    lbL->setObjectName(QStringLiteral("lbL"));
    lbDisplay->setObjectName(QStringLiteral("lbDisplay"));
    eK->setObjectName(QStringLiteral("eK"));
    eL->setObjectName(QStringLiteral("eL"));
    cbK->setObjectName(QStringLiteral("cbK"));
    cbL->setObjectName(QStringLiteral("cbL"));
    btElSpectrum->setObjectName(QStringLiteral("btElSpectrum"));
    mList->setObjectName(QStringLiteral("mList"));
    btAdd->setObjectName(QStringLiteral("btAdd"));
    btDelete->setObjectName(QStringLiteral("btDelete"));
    btReady->setObjectName(QStringLiteral("btReady"));
    imLines->setObjectName(QStringLiteral("imLines"));

    // The list lies below the height the form opens with; dragging the
    // bottom edge uncovers it.
    setFixedWidth(FormWidth);
    setMinimumHeight(CreatedHeight);
    setMaximumHeight(FullHeight);
}

// Each result widget stays hidden until an element is chosen. Both series are ticked at the start,
// so the first choice shows K and L markers.
void TFormTM::FormCreate()
{
    table = ElementTable{};
    cbK->setChecked(true);
    cbL->setChecked(true);
    for (QWidget* w :
         std::initializer_list<QWidget*>{lbK, lbL, eK, eL, lbDisplay, cbK, cbL, btElSpectrum})
        w->setVisible(false);
    resize(width(), CreatedHeight);

    // The three slanted strokes run from (0,0) to (15,25), (0,20) to (15,45) and (0,40) to
    // (15,65), which fits the 66 pixel height.
    QPixmap picture(16, 66);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setPen(QPen(Qt::black, 1));
    for (int i = 0; i < 3; ++i)
        painter.drawLine(0, 20 * i, 15, 20 * i + 25);
    painter.end();
    imLines->setPixmap(picture);
    paintPanels();
}

// The list of added elements is emptied at each opening. An element still chosen from an earlier
// opening has its texts shown again.
void TFormTM::FormShow()
{
    mList->clear();
    table.clearList();
    if (table.selectedZ > 0)
        showTexts();
}

// panelSelects maps the clicked panel to an element number. A result of 0 leaves the selection,
// the colours and the texts untouched. All panels are repainted white before the clicked one turns
// red, so only one panel is ever red.
void TFormTM::zClick(int Z)
{
    const int chosen = panelSelects(Z);
    if (chosen == 0)
        return;
    table.select(chosen);
    paintPanels();
    if (QPushButton* b = panel(Z))
        b->setStyleSheet(PanelStyle.arg(QStringLiteral("red")));
    showTexts();
}

void TFormTM::paintPanels()
{
    for (const auto& [Z, b] : panels_)
        b->setStyleSheet(PanelStyle.arg(QStringLiteral("white")));
}

// The K line is always shown. The L widgets follow hasL, so a light element hides the L field but
// keeps its earlier text. markersChanged runs last, so the chart sees the state of cbL after it
// may have been cleared.
void TFormTM::showTexts()
{
    const ElementTexts t = table.texts();
    lbElement->setText(t.lbElement);
    eK->setText(t.eK);
    eK->setCursorPosition(0);
    for (QWidget* w : std::initializer_list<QWidget*>{lbK, eK, lbDisplay, cbK, btElSpectrum})
        w->setVisible(true);
    if (t.hasL) {
        eL->setText(t.eL);
        eL->setCursorPosition(0);
    } else {
        // a light element leaves the L markers off until the user asks again
        cbL->setChecked(false);
    }
    for (QWidget* w : std::initializer_list<QWidget*>{lbL, eL, cbL})
        w->setVisible(t.hasL);
    fitFieldsToTexts();
    markersChanged();
}

// The width is the larger of FieldWidth and the text width plus 16 pixels. For a 340 pixel L line,
// needed is 356 and the form becomes max(370, 62 + 356 + 8) = 426 pixels wide. With FieldWidth 300
// the sum is exactly 370, so a short text leaves the form at FormWidth.
void TFormTM::fitFieldsToTexts()
{
    // The L line of a heavy element is longer than the table is wide; the
    // fields and the window grow so that it is read whole.
    int needed = FieldWidth;
    for (const QLineEdit* e : {eK, eL}) {
        if (e->isVisible() || !e->text().isEmpty())
            needed = std::max(needed, e->fontMetrics().horizontalAdvance(e->text()) + 16);
    }
    for (QLineEdit* e : {eK, eL})
        e->resize(needed, e->height());
    setFixedWidth(std::max(FormWidth, eK->x() + needed + 8));
}

// A marker is on only when an element is selected and its box is ticked. The callback is optional.
void TFormTM::markersChanged()
{
    table.showKMarkers = table.selectedZ > 0 && cbK->isChecked();
    table.showLMarkers = table.selectedZ > 0 && cbL->isChecked();
    if (onMarkersChanged)
        onMarkersChanged();
}

void TFormTM::cbKClick()
{
    markersChanged();
}

void TFormTM::cbLClick()
{
    markersChanged();
}

// Only Escape is taken. keyPressEvent hands every other key to QWidget.
bool TFormTM::FormKeyDown(int key)
{
    if (key != Qt::Key_Escape)
        return false;
    close();
    return true;
}

// Both markers are cleared whatever the checkboxes show. The boxes keep their state for the next
// opening.
void TFormTM::FormClose()
{
    table.showKMarkers = table.showLMarkers = false;
    if (onMarkersChanged)
        onMarkersChanged();
}

void TFormTM::btReadyClick()
{
    close();
}

// The table decides whether anything is added. An empty result leaves the list view unchanged.
void TFormTM::btAddClick()
{
    if (const std::optional<QString> line = table.add(cbK->isChecked(), cbL->isChecked()))
        mList->appendPlainText(*line);
}

// The view and the table's list are cleared together so that they stay in step.
void TFormTM::btDeleteClick()
{
    mList->clear();
    table.clearList();
}

void TFormTM::btElSpectrumClick()
{
    if (onSpectrum)
        onSpectrum();
}

// Returns nullptr for a Z without a panel.
QPushButton* TFormTM::panel(int Z) const
{
    const auto it = panels_.find(Z);
    return it == panels_.end() ? nullptr : it->second;
}

QString TFormTM::listText() const
{
    return mList->toPlainText();
}

// Each close (Escape, Ready or the close box) passes through FormClose, and the close is always
// accepted.
void TFormTM::closeEvent(QCloseEvent* event)
{
    FormClose();
    event->accept();
}

void TFormTM::keyPressEvent(QKeyEvent* event)
{
    if (!FormKeyDown(event->key()))
        QWidget::keyPressEvent(event);
}

} // namespace quarvel
