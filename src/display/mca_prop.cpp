// SPDX-FileCopyrightText: 2026 The Quarvel developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/mca_prop.h"

#include "base/prompts.h"
#include "display/chart_view.h"
#include "spectra/measurement_notes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <qcustomplot.h>

#include <array>

namespace quarvel {

namespace {

// Every picture in the five lists is drawn at 64 by 16 pixels.
constexpr QSize PictureSize(64, 16);

// The alpha byte is forced to full, so the colour is opaque whatever the top byte of rgb holds.
QColor rgbColor(Rgb rgb)
{
    return QColor::fromRgb(static_cast<QRgb>(rgb) | 0xFF000000u);
}

QPixmap blankPicture()
{
    QPixmap pm(PictureSize);
    pm.fill(Qt::white);
    return pm;
}

// The line runs across the middle from x 4 to x 60. FlatCap keeps wide pens from overrunning those
// ends. NoPen leaves the picture blank.
QIcon linePicture(Qt::PenStyle style, int width)
{
    QPixmap pm = blankPicture();
    if (style != Qt::NoPen) {
        QPainter p(&pm);
        p.setPen(QPen(Qt::black, width, style, Qt::FlatCap));
        p.drawLine(4, PictureSize.height() / 2, PictureSize.width() - 4, PictureSize.height() / 2);
    }
    return QIcon(pm);
}

// The symbol is centred at (32, 8). ssNone leaves a blank white picture.
QIcon symbolPicture(QCPScatterStyle::ScatterShape shape, const QColor& fill, double size)
{
    QPixmap pm = blankPicture();
    if (shape != QCPScatterStyle::ssNone) {
        QCPPainter p(&pm);
        QCPScatterStyle style(shape, QPen(Qt::black), QBrush(fill), size);
        style.applyTo(&p, QPen(Qt::black));
        style.drawShape(&p, PictureSize.width() / 2.0, PictureSize.height() / 2.0);
    }
    return QIcon(pm);
}

// The icons are drawn at full picture size. The minimum width leaves 40 pixels beyond the picture.
QComboBox* pictureList(const QString& name, QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->setIconSize(PictureSize);
    box->setMinimumWidth(PictureSize.width() + 40);
    return box;
}

} // namespace

TFormProp::TFormProp(CurveStore& store, Prompts& prompts, PropEnvironment env, QWidget* parent)
    : QDialog(parent), store_(store), prompts_(prompts), env_(std::move(env)),
      execHook_([](TFormProp& form) { return form.exec(); })
{
    setObjectName(QStringLiteral("FormProp"));
    setWindowTitle(Caption);
    setModal(true);
    buildControls();
    fillPictureLists();
}

void TFormProp::buildControls()
{
    auto* lbSpectrum = new QLabel(QStringLiteral("Spectrum:"), this);
    eSpectrum = new QLineEdit(this);
    eSpectrum->setObjectName(QStringLiteral("eSpectrum"));
    eSpectrum->setReadOnly(true);
    lbSpectrum->setBuddy(eSpectrum);

    chbShowOnGraph = new QCheckBox(QStringLiteral("Show in Diagram"), this);
    chbShowOnGraph->setObjectName(QStringLiteral("chbShowOnGraph"));
    b_SetActive = new QPushButton(QStringLiteral("Set Active"), this);
    b_SetActive->setObjectName(QStringLiteral("b_SetActive"));
    btDelete = new QPushButton(QStringLiteral("Delete"), this);
    btDelete->setObjectName(QStringLiteral("btDelete"));
    btOK = new QPushButton(QStringLiteral("Close"), this);
    btOK->setObjectName(QStringLiteral("btOK"));
    // Enter is handled by the form itself (it stores the duration first).
    for (QPushButton* b : {b_SetActive, btDelete, btOK}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }

    lbMessD = new QLabel(QStringLiteral("Duration:"), this);
    lbMessD->setObjectName(QStringLiteral("lbMessD"));
    eTFull = new QLineEdit(this);
    eTFull->setObjectName(QStringLiteral("eTFull"));
    lbS1 = new QLabel(QStringLiteral("s"), this);
    lbS1->setObjectName(QStringLiteral("lbS1"));
    lbMessZ = new QLabel(QStringLiteral("Measured:"), this);
    lbMessZ->setObjectName(QStringLiteral("lbMessZ"));
    eTElapsed = new QLineEdit(this);
    eTElapsed->setObjectName(QStringLiteral("eTElapsed"));
    eTElapsed->setReadOnly(true);
    lbS2 = new QLabel(QStringLiteral("s"), this);
    lbS2->setObjectName(QStringLiteral("lbS2"));
    lbMessD->setBuddy(eTFull);
    lbMessZ->setBuddy(eTElapsed);
    eLiveTime = new QLineEdit(this);
    eLiveTime->setObjectName(QStringLiteral("eLiveTime"));
    eLiveTime->setReadOnly(true);
    eLiveTime->setToolTip(QStringLiteral("Real time, live time and input rate"));
    eLiveTime->setAccessibleName(eLiveTime->toolTip());

    gbLine = new QGroupBox(QStringLiteral("Line Parameters"), this);
    ce_color = pictureList(QStringLiteral("ce_color"), gbLine);
    ce_Line = pictureList(QStringLiteral("ce_Line"), gbLine);
    ce_Width = pictureList(QStringLiteral("ce_Width"), gbLine);
    ce_Symbol = pictureList(QStringLiteral("ce_Symbol"), gbLine);
    ce_Size = pictureList(QStringLiteral("ce_Size"), gbLine);
    auto* lineGrid = new QGridLayout(gbLine);
    const std::array<std::pair<QString, QComboBox*>, 5> lists = {{
        {QStringLiteral("Color"), ce_color},
        {QStringLiteral("Line"), ce_Line},
        {QStringLiteral("Width"), ce_Width},
        {QStringLiteral("Symbol"), ce_Symbol},
        {QStringLiteral("Size"), ce_Size},
    }};
    for (int i = 0; i < static_cast<int>(lists.size()); ++i) {
        auto* label = new QLabel(lists[static_cast<std::size_t>(i)].first, gbLine);
        label->setBuddy(lists[static_cast<std::size_t>(i)].second);
        lineGrid->addWidget(label, i, 0);
        lineGrid->addWidget(lists[static_cast<std::size_t>(i)].second, i, 1);
    }

    gbComments = new QGroupBox(QStringLiteral("Comments"), this);
    mComment = new QPlainTextEdit(gbComments);
    mComment->setObjectName(QStringLiteral("mComment"));
    // Tab leaves the field as it leaves every other one; Enter starts a new line.
    mComment->setTabChangesFocus(true);
    auto* commentLayout = new QVBoxLayout(gbComments);
    commentLayout->addWidget(mComment);

    auto* top = new QGridLayout;
    top->addWidget(lbSpectrum, 0, 0);
    top->addWidget(eSpectrum, 0, 1, 1, 2);
    top->addWidget(lbMessD, 1, 0);
    top->addWidget(eTFull, 1, 1);
    top->addWidget(lbS1, 1, 2);
    top->addWidget(lbMessZ, 2, 0);
    top->addWidget(eTElapsed, 2, 1);
    top->addWidget(lbS2, 2, 2);
    top->addWidget(eLiveTime, 3, 0, 1, 3);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(chbShowOnGraph);
    buttons->addWidget(b_SetActive);
    buttons->addStretch();
    buttons->addWidget(btDelete);
    buttons->addWidget(btOK);

    auto* main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addWidget(gbLine);
    main->addWidget(gbComments, 1);
    main->addLayout(buttons);

    // The buttons are created first; Tab follows the layout instead.
    QWidget* const readingOrder[] = {eSpectrum,      eTFull,      eTElapsed, eLiveTime, ce_color,
                                     ce_Line,        ce_Width,    ce_Symbol, ce_Size,   mComment,
                                     chbShowOnGraph, b_SetActive, btDelete,  btOK};
    for (std::size_t i = 1; i < std::size(readingOrder); ++i)
        setTabOrder(readingOrder[i - 1], readingOrder[i]);

    // activated fires only when the user picks an entry, so the setCurrentIndex calls in FormShow
    // do not write back into the store.
    connect(ce_color, &QComboBox::activated, this, [this] { ce_colorChange(); });
    connect(ce_Line, &QComboBox::activated, this, [this] { ce_LineChange(); });
    connect(ce_Width, &QComboBox::activated, this, [this] { ce_WidthChange(); });
    connect(ce_Symbol, &QComboBox::activated, this, [this] { ce_SymbolChange(); });
    connect(ce_Size, &QComboBox::activated, this, [this] { ce_SizeChange(); });
    // editingFinished fires on Enter or on loss of focus. FormClose covers a field that never lost
    // the focus.
    connect(eTFull, &QLineEdit::editingFinished, this, &TFormProp::eTFullExit);
    connect(chbShowOnGraph, &QCheckBox::clicked, this, &TFormProp::chbShowOnGraphClick);
    connect(b_SetActive, &QPushButton::clicked, this, &TFormProp::b_SetActiveClick);
    connect(btOK, &QPushButton::clicked, this, &TFormProp::btOKClick);
    // Delete reacts to the press with its modifiers; a keyboard press of the
    // button has none, so it only gets the hint.
    btDelete->installEventFilter(this);
    connect(btDelete, &QPushButton::clicked, this,
            [this] { btDeleteMouseDown(Qt::NoButton, Qt::NoModifier); });
}

// Each list's row index is the value stored for the curve, so rows must keep the order of
// defaultColors, LineTable, the widths 1 to WidthEntries, SymbolTable and the sizes 1 to
// SizeEntries.
void TFormProp::fillPictureLists()
{
    for (Rgb rgb : CurveStore::defaultColors) {
        QPixmap pm = blankPicture();
        QPainter p(&pm);
        p.setPen(Qt::black);
        p.setBrush(rgbColor(rgb));
        // The swatch is a 55 by 11 rectangle set 4 pixels in and 2 pixels down.
        p.drawRect(QRect(QPoint(4, 2), PictureSize - QSize(9, 5)));
        p.end();
        ce_color->addItem(QIcon(pm), QString());
    }
    for (LineStyle style : LineTable)
        ce_Line->addItem(linePicture(toPenStyle(style), 1), QString());
    for (int w = 1; w <= WidthEntries; ++w)
        ce_Width->addItem(linePicture(Qt::SolidLine, w), QString());
    for (const SymbolEntry& e : SymbolTable) {
        const auto shape = e.visible ? toScatterShape(e.shape) : QCPScatterStyle::ssNone;
        const bool hollow = e.fill == SymbolEntry::Hollow;
        // Hollow symbols are drawn with a white fill and the others with black.
        ce_Symbol->addItem(symbolPicture(shape, hollow ? QColor(Qt::white) : QColor(Qt::black), 9),
                           QString());
    }
    // Entry s is drawn at size 2s + 1, so entry 1 is 3 pixels and entry 3 is 7 pixels.
    for (int s = 1; s <= SizeEntries; ++s)
        ce_Size->addItem(symbolPicture(QCPScatterStyle::ssSquare, Qt::black, 2.0 * s + 1.0),
                         QString());
}

// propCurve is -1 after FormClose, so every handler that checks this does nothing once the dialog
// has closed.
bool TFormProp::validPropCurve() const
{
    return store_.propCurve >= 0 && store_.propCurve < store_.count();
}

QComboBox* TFormProp::listBox(PropList list) const
{
    switch (list) {
    case PropList::Color:
        return ce_color;
    case PropList::Line:
        return ce_Line;
    case PropList::Width:
        return ce_Width;
    case PropList::Symbol:
        return ce_Symbol;
    case PropList::Size:
        return ce_Size;
    }
    // An enum value outside the cases falls back to the colour list.
    return ce_color;
}

// When the loop ends without a call to done, as under a test hook, FormClose still runs so the
// duration and the comment are stored.
int TFormProp::showModal()
{
    FormShow();
    const int result = execHook_(*this);
    if (!closed_)
        FormClose();
    return result;
}

void TFormProp::setStartMode(bool start)
{
    btOK->setText(start ? QStringLiteral("Start") : QStringLiteral("Close"));
}

// The frame's right edge sits on the screen's right edge, 150 pixels below the top. With a 1920
// pixel screen, width 400 and 16 pixels of frame, x = 1920 - 400 - 16 = 1504.
void TFormProp::placeAtScreenEdge()
{
    QScreen* s = screen();
    if (!s)
        return;
    adjustSize();
    const QRect screenRect = s->geometry();
    const QRect frame = frameGeometry();
    const int frameExtra = frame.width() - width();
    move(screenRect.right() + 1 - width() - frameExtra, screenRect.top() + 150);
}

// The flags are reset before the validity check, so an opening without a valid curve still closes
// normally.
void TFormProp::FormShow()
{
    placeAtScreenEdge();
    deleted_ = false;
    closed_ = false;
    if (!validPropCurve())
        return;
    const int index = store_.propCurve;
    const Curve& curve = store_.curve(index);
    // An empty measuring callback counts as no measurement.
    const bool measuring = env_.measuring && env_.measuring();

    // The curve being measured must stay shown and cannot be deleted. Set Active is disabled
    // during any measurement.
    if (measuring && index == store_.activeCurve) {
        chbShowOnGraph->setChecked(true);
        chbShowOnGraph->setEnabled(false);
        btDelete->setEnabled(false);
    } else {
        chbShowOnGraph->setChecked(curve.shown);
        chbShowOnGraph->setEnabled(true);
        btDelete->setEnabled(true);
    }
    b_SetActive->setEnabled(!measuring);

    eTFull->setText(store_.slot(index, TFull));
    eTElapsed->setText(store_.slot(index, TElapsed));
    eSpectrum->setText(curve.title);
    eLiveTime->setText(curveTimesText(curveTimes(store_, index)));
    // Only titles that start with 'N' get the duration fields.
    const bool measured = curve.title.startsWith(QLatin1Char('N'));
    for (QWidget* w :
         std::initializer_list<QWidget*>{eTFull, eTElapsed, lbMessD, lbMessZ, lbS1, lbS2})
        w->setVisible(measured);

    mComment->clear();
    mComment->setPlainText(store_.slot(index, Comment));

    const std::array<int, 5> entries = displayedEntries(curve);
    for (PropList list : AllPropLists) {
        const int entry = entries[static_cast<std::size_t>(list)];
        // An entry below 0 leaves that list on its current row.
        if (entry >= 0)
            listBox(list)->setCurrentIndex(entry);
    }
}

void TFormProp::listChange(PropList list)
{
    if (validPropCurve())
        store_.applyListIndex(store_.propCurve, list, listBox(list)->currentIndex());
}

void TFormProp::ce_colorChange()
{
    listChange(PropList::Color);
}

void TFormProp::ce_LineChange()
{
    listChange(PropList::Line);
}

void TFormProp::ce_WidthChange()
{
    listChange(PropList::Width);
}

void TFormProp::ce_SymbolChange()
{
    listChange(PropList::Symbol);
}

void TFormProp::ce_SizeChange()
{
    listChange(PropList::Size);
}

// Choosing a row in code takes the same path into the store as a user's choice.
void TFormProp::applyListIndex(PropList list, int index)
{
    listBox(list)->setCurrentIndex(index);
    listChange(list);
}

void TFormProp::eTFullExit()
{
    // After a delete, propCurve may point at another curve, so nothing is written.
    if (validPropCurve() && !deleted_)
        store_.setSlot(store_.propCurve, TFull, eTFull->text());
}

void TFormProp::chbShowOnGraphClick()
{
    if (!validPropCurve())
        return;
    // The box is set to the state the store returns, so a refused change springs back.
    chbShowOnGraph->setChecked(store_.setShown(store_.propCurve, chbShowOnGraph->isChecked()));
}

void TFormProp::b_SetActiveClick()
{
    if (validPropCurve())
        store_.setActive(store_.propCurve);
}

void TFormProp::btDeleteMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    // Only the left button with exactly Ctrl deletes. Any other press, and a keyboard press, only
    // shows the hint.
    if (button != Qt::LeftButton || modifiers != Qt::ControlModifier) {
        prompts_.message(DeleteHint);
        return;
    }
    if (!validPropCurve())
        return;
    const int index = store_.propCurve;
    const std::uint64_t id = store_.curve(index).id;
    store_.DeleteCurve(index);
    // The delete is judged by the id at the old index. With 3 curves, deleting index 2 leaves a
    // count of 2, so it is gone. If the same id is still there, the store declined and the dialog
    // stays open.
    const bool gone = index >= store_.count() || store_.curve(index).id != id;
    if (gone) {
        deleted_ = true;
        done(QDialog::Accepted);
    }
}

void TFormProp::btOKClick()
{
    done(QDialog::Accepted);
}

// closed_ makes this run once per opening. The duration and the comment are saved unless the curve
// was deleted. Setting propCurve to -1 disables the handlers. The next opening shows "Close"
// again.
void TFormProp::FormClose()
{
    if (closed_)
        return;
    closed_ = true;
    if (!deleted_ && validPropCurve()) {
        // A duration typed just before closing the window is kept even when
        // the field never lost the focus.
        eTFullExit();
        store_.setSlot(store_.propCurve, Comment,
                       joinCommentLines(mComment->toPlainText().split(QLatin1Char('\n'))));
    }
    store_.requestRepaint();
    store_.propCurve = -1;
    setStartMode(false);
}

// Every ending, including reject through QDialog, passes through FormClose before the dialog
// closes.
void TFormProp::done(int result)
{
    FormClose();
    QDialog::done(result);
}

void TFormProp::setElapsedText(const QString& text)
{
    eTElapsed->setText(text);
}

void TFormProp::setLiveTimeText(const QString& text)
{
    eLiveTime->setText(text);
}

QString TFormProp::durationText() const
{
    return eTFull->text();
}

void TFormProp::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        eTFullExit();
        // Escape returns Rejected, but FormClose still stores the duration and the comment.
        done(QDialog::Rejected);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // In the comment Enter starts a new line; the editor keeps the key.
        if (mComment->hasFocus())
            return;
        eTFullExit();
        done(QDialog::Accepted);
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

bool TFormProp::eventFilter(QObject* watched, QEvent* event)
{
    // The press is consumed, so the button never sees a mouse click. clicked can then come only
    // from the keyboard.
    if (watched == btDelete && event->type() == QEvent::MouseButtonPress) {
        const auto* me = static_cast<QMouseEvent*>(event);
        btDeleteMouseDown(me->button(), me->modifiers());
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TFormProp::Chart1ClickLegend(Qt::MouseButton button, Qt::KeyboardModifiers modifiers,
                                  QPoint pos, bool doubleClick, int legendTop, int legendItemHeight)
{
    // Tools count as idle when no callback is set.
    const bool idle = !env_.toolsIdle || env_.toolsIdle();
    const int row =
        dispatchLegendClick(store_, LegendClick{button, modifiers, doubleClick, pos.y()},
                            LegendLayout{legendTop, legendItemHeight}, idle);
    // A row of 0 or more opens the dialog. FormShow reads propCurve as the dispatch left it and
    // returns early when it is out of range.
    if (row >= 0)
        showModal();
}

} // namespace quarvel
