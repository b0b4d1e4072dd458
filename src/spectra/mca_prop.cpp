/*
 * Shows and edits the drawing properties, times and comment of one curve of the curve store, the
 * one at store_.propCurve. showModal runs FormShow to fill the controls from the curve and its
 * slots, runs the dialog through execHook_, and then makes sure FormClose has run. Each picture
 * list acts at once: its handler changes the curve's drawing fields, stores the chosen index as
 * text in the matching slot and asks for a repaint. FormClose writes the duration and the comment
 * back unless the curve was deleted, then sets propCurve to -1; closed_ and deleted_ keep this
 * from happening twice or on the wrong curve. Chart1ClickLegend picks the curve from a legend
 * click and opens the dialog, activates the curve or toggles whether it is shown.
 */
#include "spectra/mca_prop.h"

#include "base/prompts.h"
#include "display/chart_view.h"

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

// Every list picture is 64 by 16 pixels; the lists' icon size and minimum width are taken from it.
constexpr QSize PictureSize(64, 16);

// One entry of the symbol list: whether a symbol is drawn at all, its shape and whether its fill
// is white.
struct SymbolEntry {
    bool visible;
    SymbolShape shape;
    bool hollow; // filled white
};

// Index of the symbol list -> symbol. Entries 5 and 6 keep the fill they had.
constexpr std::array<SymbolEntry, 11> SymbolTable = {{
    {false, SymbolShape::Square, false},
    {true, SymbolShape::Square, true},
    {true, SymbolShape::Circle, true},
    {true, SymbolShape::Triangle, true},
    {true, SymbolShape::DownTriangle, true},
    {true, SymbolShape::Cross, false},
    {true, SymbolShape::DiagCross, false},
    {true, SymbolShape::Square, false},
    {true, SymbolShape::Circle, false},
    {true, SymbolShape::Triangle, false},
    {true, SymbolShape::DownTriangle, false},
}};

// The list order of line styles; the chosen index is what goes into the LineIdx slot, so
// reordering changes the meaning of saved files.
constexpr std::array<LineStyle, 4> LineTable = {LineStyle::Solid, LineStyle::Dash, LineStyle::Dot,
                                                LineStyle::None};

QColor rgbColor(Rgb rgb)
{
    // The top byte is forced to 0xFF so the colour is always opaque, whatever that byte of the Rgb
    // value held.
    return QColor::fromRgb(static_cast<QRgb>(rgb) | 0xFF000000u);
}

QPixmap blankPicture()
{
    QPixmap pm(PictureSize);
    pm.fill(Qt::white);
    return pm;
}

QIcon linePicture(Qt::PenStyle style, int width)
{
    QPixmap pm = blankPicture();
    if (style != Qt::NoPen) {
        QPainter p(&pm);
        p.setPen(QPen(Qt::black, width, style, Qt::FlatCap));
        // A horizontal line at mid-height with 4 pixels free at each end; Qt::NoPen leaves the
        // picture blank.
        p.drawLine(4, PictureSize.height() / 2, PictureSize.width() - 4, PictureSize.height() / 2);
    }
    return QIcon(pm);
}

QIcon symbolPicture(QCPScatterStyle::ScatterShape shape, const QColor& fill, double size)
{
    QPixmap pm = blankPicture();
    if (shape != QCPScatterStyle::ssNone) {
        QCPPainter p(&pm);
        // The shape is drawn centred with a black outline and the given fill; ssNone leaves the
        // picture blank, which is how list entry 0 (no symbol) looks.
        QCPScatterStyle style(shape, QPen(Qt::black), QBrush(fill), size);
        style.applyTo(&p, QPen(Qt::black));
        style.drawShape(&p, PictureSize.width() / 2.0, PictureSize.height() / 2.0);
    }
    return QIcon(pm);
}

QComboBox* pictureList(const QString& name, QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->setIconSize(PictureSize);
    // 40 pixels beyond the picture leave room for the drop-down arrow.
    box->setMinimumWidth(PictureSize.width() + 40);
    return box;
}

} // namespace

// Makes one line of a comment. Zero lines give an empty text and one line is returned as it is.
// With more lines, empty lines are dropped and each kept line gets a trailing space unless it
// already ends with one; for example "a", "", "b " gives "a b ", with the last space kept.
QString joinCommentLines(const QStringList& lines)
{
    if (lines.size() <= 1)
        return lines.value(0);
    QString joined;
    for (const QString& line : lines) {
        if (line.isEmpty())
            continue;
        joined += line;
        if (!line.endsWith(QLatin1Char(' ')))
            joined += QLatin1Char(' ');
    }
    return joined;
}

TFormProp::TFormProp(CurveStore& store, Prompts& prompts, PropEnvironment env, QWidget* parent)
    : QDialog(parent), store_(store), prompts_(prompts), env_(std::move(env)),
      execHook_([](TFormProp& form) { return form.exec(); })
{
    setObjectName(QStringLiteral("FormProp"));
    setWindowTitle(Caption);
    setModal(true);
    buildControls();
    // The lists can only be filled after buildControls has created them.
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
        // With no default or auto-default button, Enter reaches keyPressEvent instead of clicking
        // a button.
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

    connect(ce_color, &QComboBox::activated, this, [this] { ce_colorChange(); });
    connect(ce_Line, &QComboBox::activated, this, [this] { ce_LineChange(); });
    connect(ce_Width, &QComboBox::activated, this, [this] { ce_WidthChange(); });
    connect(ce_Symbol, &QComboBox::activated, this, [this] { ce_SymbolChange(); });
    connect(ce_Size, &QComboBox::activated, this, [this] { ce_SizeChange(); });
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

void TFormProp::fillPictureLists()
{
    for (Rgb rgb : CurveStore::defaultColors) {
        QPixmap pm = blankPicture();
        QPainter p(&pm);
        p.setPen(Qt::black);
        p.setBrush(rgbColor(rgb));
        // A colour swatch with a black border, inset from the picture's edges, in the order of
        // CurveStore::defaultColors, which is also the ColorIdx value.
        p.drawRect(QRect(QPoint(4, 2), PictureSize - QSize(9, 5)));
        p.end();
        ce_color->addItem(QIcon(pm), QString());
    }
    for (LineStyle style : LineTable)
        ce_Line->addItem(linePicture(toPenStyle(style), 1), QString());
    for (int w = 1; w <= 5; ++w)
        ce_Width->addItem(linePicture(Qt::SolidLine, w), QString());
    for (const SymbolEntry& e : SymbolTable) {
        // The invisible entry is drawn as an empty picture.
        const auto shape = e.visible ? toScatterShape(e.shape) : QCPScatterStyle::ssNone;
        ce_Symbol->addItem(
            symbolPicture(shape, e.hollow ? QColor(Qt::white) : QColor(Qt::black), 9), QString());
    }
    for (int s = 1; s <= 5; ++s)
        ce_Size->addItem(symbolPicture(QCPScatterStyle::ssSquare, Qt::black, 2.0 * s + 1.0),
                         QString());
}

bool TFormProp::validPropCurve() const
{
    // propCurve is -1 when no curve is chosen; any index outside the store counts as none.
    return store_.propCurve >= 0 && store_.propCurve < store_.count();
}

Curve* TFormProp::propCurve()
{
    return validPropCurve() ? &store_.curve(store_.propCurve) : nullptr;
}

int TFormProp::showModal()
{
    FormShow();
    // done() normally runs FormClose already; this covers a dialog that ended without passing
    // through done().
    const int result = execHook_(*this);
    if (!closed_)
        FormClose();
    return result;
}

void TFormProp::setStartMode(bool start)
{
    btOK->setText(start ? QStringLiteral("Start") : QStringLiteral("Close"));
}

void TFormProp::placeAtScreenEdge()
{
    QScreen* s = screen();
    if (!s)
        return;
    adjustSize();
    const QRect screenRect = s->geometry();
    const QRect frame = frameGeometry();
    const int frameExtra = frame.width() - width();
    // Puts the window's right frame edge at the screen's right edge, counting the frame width, 150
    // pixels below the screen's top.
    move(screenRect.right() + 1 - width() - frameExtra, screenRect.top() + 150);
}

void TFormProp::FormShow()
{
    placeAtScreenEdge();
    // Both flags are reset for each showing, before the early return, so a dialog shown without a
    // valid curve still closes normally.
    deleted_ = false;
    closed_ = false;
    const Curve* curve = propCurve();
    if (!curve)
        return;
    const int index = store_.propCurve;
    const bool measuring = env_.measuring && env_.measuring();

    // The curve being measured into cannot be hidden or deleted, so those controls are locked
    // while it is shown.
    if (measuring && index == store_.activeCurve) {
        chbShowOnGraph->setChecked(true);
        chbShowOnGraph->setEnabled(false);
        btDelete->setEnabled(false);
    } else {
        chbShowOnGraph->setChecked(curve->shown);
        chbShowOnGraph->setEnabled(true);
        btDelete->setEnabled(true);
    }
    // While measuring, no curve can be made active.
    b_SetActive->setEnabled(!measuring);

    eTFull->setText(store_.slot(index, TFull));
    eTElapsed->setText(store_.slot(index, TElapsed));
    eSpectrum->setText(curve->title);
    // Only measured curves, whose titles start with "N", show the duration and elapsed time
    // fields.
    const bool measured = curve->title.startsWith(QLatin1Char('N'));
    for (QWidget* w :
         std::initializer_list<QWidget*>{eTFull, eTElapsed, lbMessD, lbMessZ, lbS1, lbS2})
        w->setVisible(measured);

    mComment->clear();
    mComment->setPlainText(store_.slot(index, Comment));

    // The lists follow the curve as it is drawn now, not the slots.
    for (std::size_t i = 0; i < CurveStore::defaultColors.size(); ++i) {
        if (CurveStore::defaultColors[i] == curve->color)
            ce_color->setCurrentIndex(static_cast<int>(i));
    }
    for (std::size_t i = 0; i < LineTable.size(); ++i) {
        if (LineTable[i] == curve->lineStyle)
            ce_Line->setCurrentIndex(static_cast<int>(i));
    }
    if (curve->lineWidth >= 1 && curve->lineWidth <= 5)
        ce_Width->setCurrentIndex(curve->lineWidth - 1);
    int symbol = 0;
    if (curve->symbolVisible) {
        // The inverse of SymbolTable: 0 for no symbol, 5 and 6 for the crosses, else 1 plus the
        // shape's value for a white fill or 7 plus it otherwise. This matches the table only while
        // Square, Circle, Triangle and DownTriangle have the values 0 to 3 in that order.
        const int shapeIdx = static_cast<int>(curve->symbol);
        if (curve->symbol == SymbolShape::Cross)
            symbol = 5;
        else if (curve->symbol == SymbolShape::DiagCross)
            symbol = 6;
        else
            symbol = (curve->symbolFill == White ? 1 : 7) + shapeIdx;
    }
    ce_Symbol->setCurrentIndex(symbol);
    if (curve->symbolSize >= 1 && curve->symbolSize <= 5)
        ce_Size->setCurrentIndex(curve->symbolSize - 1);
}

void TFormProp::ce_colorChange()
{
    Curve* curve = propCurve();
    const int idx = ce_color->currentIndex();
    if (!curve || idx < 0 || idx >= static_cast<int>(CurveStore::defaultColors.size()))
        return;
    const Rgb colour = CurveStore::defaultColors[static_cast<std::size_t>(idx)];
    // The line, the symbol outline and the symbol fill all take the colour, so a hollow symbol
    // loses its white fill until a hollow entry is chosen again.
    curve->color = curve->symbolOutline = curve->symbolFill = colour;
    curve->curveColor = colour;
    store_.setSlot(store_.propCurve, ColorIdx, QString::number(idx));
    store_.requestRepaint();
}

void TFormProp::ce_LineChange()
{
    Curve* curve = propCurve();
    const int idx = ce_Line->currentIndex();
    if (!curve || idx < 0 || idx >= static_cast<int>(LineTable.size()))
        return;
    curve->lineStyle = LineTable[static_cast<std::size_t>(idx)];
    store_.setSlot(store_.propCurve, LineIdx, QString::number(idx));
    store_.requestRepaint();
}

void TFormProp::ce_WidthChange()
{
    Curve* curve = propCurve();
    const int idx = ce_Width->currentIndex();
    // Entries 0 to 4 are widths 1 to 5 pixels; the slot keeps the entry, not the width.
    if (!curve || idx < 0 || idx > 4)
        return;
    curve->lineWidth = idx + 1;
    store_.setSlot(store_.propCurve, WidthIdx, QString::number(idx));
    store_.requestRepaint();
}

void TFormProp::ce_SymbolChange()
{
    Curve* curve = propCurve();
    const int idx = ce_Symbol->currentIndex();
    if (!curve || idx < 0 || idx >= static_cast<int>(SymbolTable.size()))
        return;
    const SymbolEntry& e = SymbolTable[static_cast<std::size_t>(idx)];
    curve->symbolVisible = e.visible;
    // Entry 0 hides the symbol but keeps the previous shape.
    if (e.visible)
        curve->symbol = e.shape;
    // Entries 1 to 4 get a white fill and 7 to 10 the line colour; entries 0, 5 and 6 keep the
    // fill they had.
    if (idx >= 1 && idx <= 4)
        curve->symbolFill = White;
    else if (idx >= 7)
        curve->symbolFill = curve->color;
    store_.setSlot(store_.propCurve, SymbolIdx, QString::number(idx));
    store_.requestRepaint();
}

void TFormProp::ce_SizeChange()
{
    Curve* curve = propCurve();
    const int idx = ce_Size->currentIndex();
    if (!curve || idx < 0 || idx > 4)
        return;
    curve->symbolSize = idx + 1;
    store_.setSlot(store_.propCurve, SizeIdx, QString::number(idx));
    store_.requestRepaint();
}

// Selects an entry as if the user had chosen it and runs the same handler, so an index the handler
// finds out of range changes nothing on the curve.
void TFormProp::applyListIndex(PropList list, int index)
{
    switch (list) {
    case PropList::Color:
        ce_color->setCurrentIndex(index);
        ce_colorChange();
        break;
    case PropList::Line:
        ce_Line->setCurrentIndex(index);
        ce_LineChange();
        break;
    case PropList::Width:
        ce_Width->setCurrentIndex(index);
        ce_WidthChange();
        break;
    case PropList::Symbol:
        ce_Symbol->setCurrentIndex(index);
        ce_SymbolChange();
        break;
    case PropList::Size:
        ce_Size->setCurrentIndex(index);
        ce_SizeChange();
        break;
    }
}

void TFormProp::eTFullExit()
{
    // After a deletion the index may name a different curve, so nothing is written then.
    if (validPropCurve() && !deleted_)
        store_.setSlot(store_.propCurve, TFull, eTFull->text());
}

void TFormProp::chbShowOnGraphClick()
{
    if (!validPropCurve())
        return;
    if (chbShowOnGraph->isChecked()) {
        store_.showCurve(store_.propCurve);
    } else if (!store_.hideCurve(store_.propCurve)) {
        chbShowOnGraph->setChecked(true);
    }
}

void TFormProp::b_SetActiveClick()
{
    if (validPropCurve())
        store_.setActive(store_.propCurve);
}

void TFormProp::btDeleteMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    // Only a left press with Control and no other modifier deletes, so Ctrl+Shift or a plain click
    // just shows the hint.
    if (button != Qt::LeftButton || modifiers != Qt::ControlModifier) {
        prompts_.message(DeleteHint);
        return;
    }
    if (!validPropCurve())
        return;
    const int index = store_.propCurve;
    // The id tells whether the curve really went: after a deletion the next curve moves into the
    // same index, so the index alone cannot show it.
    const std::uint64_t id = store_.curve(index).id;
    store_.DeleteCurve(index);
    const bool gone = index >= store_.count() || store_.curve(index).id != id;
    if (gone) {
        deleted_ = true;
        // deleted_ makes the FormClose run by done() skip writing the duration and comment to
        // whatever curve now holds the index.
        done(QDialog::Accepted);
    }
}

void TFormProp::btOKClick()
{
    done(QDialog::Accepted);
}

void TFormProp::FormClose()
{
    // done() and showModal can both call this; only the first call acts.
    if (closed_)
        return;
    closed_ = true;
    if (!deleted_ && validPropCurve()) {
        // A duration typed just before closing the window is kept even when
        // the field never lost the focus.
        eTFullExit();
        // The comment is stored as a single line made by joinCommentLines.
        store_.setSlot(store_.propCurve, Comment,
                       joinCommentLines(mComment->toPlainText().split(QLatin1Char('\n'))));
    }
    store_.requestRepaint();
    // From here on no curve is chosen, so the next showing needs propCurve set again.
    store_.propCurve = -1;
    setStartMode(false);
}

void TFormProp::done(int result)
{
    // Every way of ending the dialog passes here, so the write-back happens before the dialog
    // closes.
    FormClose();
    QDialog::done(result);
}

void TFormProp::setElapsedText(const QString& text)
{
    eTElapsed->setText(text);
}

QString TFormProp::durationText() const
{
    return eTFull->text();
}

void TFormProp::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        // Escape still keeps a duration that was typed, then closes with Rejected.
        eTFullExit();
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
    if (watched == btDelete && event->type() == QEvent::MouseButtonPress) {
        const auto* me = static_cast<QMouseEvent*>(event);
        btDeleteMouseDown(me->button(), me->modifiers());
        // Returning true keeps the press from the button itself.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TFormProp::Chart1ClickLegend(Qt::MouseButton button, Qt::KeyboardModifiers modifiers,
                                  QPoint pos, bool doubleClick, int legendTop, int legendItemHeight)
{
    if (!store_.HasRealCurves())
        return;
    if (env_.toolsIdle && !env_.toolsIdle())
        return;
    // The row is found by integer division, counting from one pixel below legendTop. For example,
    // with legendTop 10 and rows 20 pixels high, a click at y 35 gives (35 - 1 - 10) / 20 = 1, the
    // second curve. A row height of 0 gives row 0.
    const int row = legendItemHeight > 0 ? (pos.y() - 1 - legendTop) / legendItemHeight : 0;
    // A click below the last row (or above the first) names no curve.
    if (row < 0 || row >= store_.count())
        return;

    // A right click opens the dialog for the row whatever the row height.
    if (button == Qt::RightButton) {
        store_.propCurve = row;
        showModal();
    } else if (button == Qt::LeftButton && doubleClick && modifiers == Qt::NoModifier) {
        // A plain double click makes the row's curve active, only when the legend has a real row
        // height.
        if (legendItemHeight > 0) {
            store_.propCurve = row;
            b_SetActiveClick();
        }
    } else if (button == Qt::LeftButton && !doubleClick && modifiers == Qt::ControlModifier) {
        if (legendItemHeight > 0) {
            store_.propCurve = row;
            // Control and a single left click flip the shown state through the checkbox path, so a
            // refused hide is undone there.
            chbShowOnGraph->setChecked(!store_.curve(row).shown);
            chbShowOnGraphClick();
        }
    }
}

} // namespace quarvel
