/*
 * Adapts TrendChart to a Qt widget by acting as the chart's host. The chart draws into m_canvas
 * through BeginDrawing and EndDrawing, asks for repaints through Invalidate and pushes its
 * scroll-bar state through ScrollBarChanged. Qt events are turned into chart calls with the
 * chart's key and modifier codes, and the chart's callbacks come back out as the widget's signals.
 * The scroll bar's actions go to the chart, which then decides where the thumb stands, and
 * paintEvent only copies the finished image.
 */
#include "chart/widgets/CTrendWave.h"

#include "qtcommon/QtText.h"

#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <memory>

namespace {

// Folds Qt's Shift, Ctrl and Alt into the chart's bit flags. Any other modifier, such as Meta, is
// dropped, so Meta+click reaches the chart as a plain click.
unsigned ChartModifiers(Qt::KeyboardModifiers modifiers)
{
    unsigned out = ChartNoModifier;
    out |= (modifiers & Qt::ShiftModifier) ? ChartShift : 0u;
    out |= (modifiers & Qt::ControlModifier) ? ChartCtrl : 0u;
    out |= (modifiers & Qt::AltModifier) ? ChartAlt : 0u;
    return out;
}

// The key of a press as the chart knows it; false for one it does not take.
bool ChartKeyOf(const QKeyEvent& event, ChartKey& key)
{
    // The keypad flag is cleared so keypad arrows, plus and minus match the same way the main keys
    // do.
    const Qt::KeyboardModifiers mods = event.modifiers() & ~Qt::KeypadModifier;
    // Alt alone turns the arrows into history steps. Alt with any other modifier is refused below,
    // because neither test then passes.
    const bool alt = mods == Qt::AltModifier;
    switch (event.key()) {
    case Qt::Key_Left:
        key = alt ? ChartKey::Back : ChartKey::Left;
        // Plain or Ctrl arrows are taken; Ctrl still reaches the chart through the modifiers that
        // keyPressEvent passes to OnKey.
        return alt || (mods & ~Qt::ControlModifier) == Qt::NoModifier;
    case Qt::Key_Right:
        key = alt ? ChartKey::Forward : ChartKey::Right;
        return alt || (mods & ~Qt::ControlModifier) == Qt::NoModifier;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        key = ChartKey::ZoomIn;
        // Accepted with or without Shift, so both '+' and '=' work whether Shift is held or not.
        return (mods & ~Qt::ShiftModifier) == Qt::NoModifier;
    case Qt::Key_Minus:
        key = ChartKey::ZoomOut;
        return mods == Qt::NoModifier;
    case Qt::Key_Backspace:
        key = ChartKey::Back;
        return mods == Qt::NoModifier;
    case Qt::Key_Escape:
        key = ChartKey::WholeRange;
        return mods == Qt::NoModifier;
    case Qt::Key_PageUp:
        key = ChartKey::PageUp;
        return mods == Qt::NoModifier;
    case Qt::Key_PageDown:
        key = ChartKey::PageDown;
        return mods == Qt::NoModifier;
    case Qt::Key_Home:
        key = ChartKey::Home;
        return mods == Qt::NoModifier;
    case Qt::Key_End:
        key = ChartKey::End;
        return mods == Qt::NoModifier;
    // A refused key goes on to QWidget's handler in keyPressEvent.
    default:
        return false;
    }
}

} // namespace

CTrendWave::CTrendWave(QWidget* parent) : QWidget(parent)
{
    m_scrollBar = new QScrollBar(Qt::Horizontal, this);
    m_scrollBar->setObjectName(QStringLiteral("1231"));
    m_scrollBar->setProperty("controlId", ScrollBarId);
    m_scrollBar->setGeometry(0, 0, 100, TrendChart::ScrollBarHeight);
    // The bar stays hidden until the chart reports it visible through ScrollBarChanged.
    m_scrollBar->hide();
    // actionTriggered comes from actions on the bar itself, not from setValue, so the chart's own
    // updates do not loop back here.
    connect(m_scrollBar, &QScrollBar::actionTriggered, this, &CTrendWave::OnScrollAction);

    // Moves without a pressed button reach mouseMoveEvent as well.
    setMouseTracking(true);
    // Tab reaches the chart too: its cursor moves by the keyboard.
    setFocusPolicy(Qt::StrongFocus);
    // The widget must paint every pixel itself, which is why paintEvent fills the whole rect when
    // it has no image to show.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The right button draws rubber bands; its menu comes on a release in place.
    setContextMenuPolicy(Qt::PreventContextMenu);
    // From here on, the chart calls back into this widget through the ChartHost overrides below.
    m_chart.SetHost(this);
    // Double-click notices from the chart go out as ownerNotify, and the handler always returns 0
    // to the chart.
    m_chart.SetNotifyHandler([this](int channel, int sample, int code) {
        emit ownerNotify(channel, sample, code);
        return 0;
    });
    m_chart.SetListener(
        {.windowChanged = [this] { emit viewChanged(); },
         .cursorsChanged = [this](int first, int second) { emit cursorsChanged(first, second); }});
    // Gives the chart the widget's size at construction; resizeEvent keeps that size current
    // afterwards.
    m_chart.OnSize(width(), height());
}

CTrendWave::~CTrendWave()
{
    // Detaches the chart before the members are destroyed, so nothing the chart does afterwards
    // calls back through handlers that capture this widget.
    m_chart.SetNotifyHandler({});
    m_chart.SetListener({});
    m_chart.SetHost(nullptr);
}

ChartCanvas* CTrendWave::BeginDrawing(int width, int height)
{
    // Returns null when the canvas could not start painting at this size.
    return m_canvas.Begin(width, height) ? &m_canvas : nullptr;
}

void CTrendWave::EndDrawing()
{
    m_canvas.End();
}

void CTrendWave::Invalidate(const ChartRect* area)
{
    // A null area repaints the whole widget.
    if (area == nullptr) {
        update();
    } else {
        update(QRect(area->left, area->top, area->Width(), area->Height()));
    }
}

bool CTrendWave::HasFocus() const
{
    return hasFocus();
}

void CTrendWave::ScrollBarChanged(const ChartScrollBar& bar)
{
    // The chart keeps the bar in window-system terms (maximum = last unit of
    // the range); a QScrollBar's maximum is the last thumb position.
    const int lastThumb = std::max(bar.minimum, bar.maximum - std::max(bar.page - 1, 0));
    // The bar's signals are blocked while the chart's state is written into it.
    const QSignalBlocker blocker(m_scrollBar);
    // Example: minimum 0, maximum 999 and page 100 give a last thumb position of 900. A page of 0
    // leaves the last thumb at the maximum and a page step of 1.
    m_scrollBar->setRange(bar.minimum, lastThumb);
    m_scrollBar->setPageStep(std::max(bar.page, 1));
    // The line step comes from the chart's scroll state, with 1 as the least.
    m_scrollBar->setSingleStep(std::max(1, m_chart.View().Scroll().lineStep));
    m_scrollBar->setSliderPosition(bar.position);
    m_scrollBar->setValue(bar.position);
    // The chart lays the bar out itself, and its rectangle is taken as given.
    m_scrollBar->setGeometry(bar.rect.left, bar.rect.top, bar.rect.Width(), bar.rect.Height());
    m_scrollBar->setVisible(bar.visible);
}

void CTrendWave::InvalidateScrollBar()
{
    m_scrollBar->update();
}

void CTrendWave::OnScrollAction(int action)
{
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
        m_chart.OnHScroll(ChartScrollCode::LineRight, 0);
        break;
    case QAbstractSlider::SliderSingleStepSub:
        m_chart.OnHScroll(ChartScrollCode::LineLeft, 0);
        break;
    case QAbstractSlider::SliderPageStepAdd:
        m_chart.OnHScroll(ChartScrollCode::PageRight, 0);
        break;
    case QAbstractSlider::SliderPageStepSub:
        m_chart.OnHScroll(ChartScrollCode::PageLeft, 0);
        break;
    case QAbstractSlider::SliderMove:
        // While dragging, the thumb position goes to the chart as the place it asks for.
        m_chart.OnHScroll(ChartScrollCode::ThumbTrack, m_scrollBar->sliderPosition());
        break;
    // Other actions, such as jumping to the minimum or maximum, leave the chart as it is, and the
    // line after still puts the thumb back.
    default:
        break;
    }
    // The chart decided where the thumb stands; keep the bar from applying its own step.
    m_scrollBar->setSliderPosition(m_chart.View().Scroll().bar.position);
}

void CTrendWave::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    const QImage& image = m_canvas.Image();
    const ChartGeometry& geometry = m_chart.View().Geometry();
    // A plot under 32 pixels either way, or an image of one pixel or none, shows only the window
    // colour.
    if (geometry.plotWidth >= 32 && geometry.plotHeight >= 32 &&
        image.width() * image.height() > 1) {
        painter.drawImage(0, 0, image);
    } else {
        painter.fillRect(rect(), palette().window());
    }
}

void CTrendWave::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The chart gets the size after the base handler has run, with the new size already in effect.
    m_chart.OnSize(width(), height());
}

void CTrendWave::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    // The cursor is set back to an arrow only when the chart returns true and the shape differs,
    // so repeated moves do not reset it each time.
    if (m_chart.OnMouseMove(p.x(), p.y()) && cursor().shape() != Qt::ArrowCursor) {
        setCursor(Qt::ArrowCursor);
    }
}

void CTrendWave::mousePressEvent(QMouseEvent* event)
{
    // Focus is taken before the chart sees the press, so keys reach the chart after a click.
    if (!hasFocus()) {
        setFocus(Qt::MouseFocusReason);
    }
    const QPoint p = event->position().toPoint();
    // Only the left and right buttons reach the chart; other buttons go straight to QWidget.
    if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton) {
        m_chart.OnButtonDown(p.x(), p.y(),
                             event->button() == Qt::LeftButton ? ChartButton::Left
                                                               : ChartButton::Right,
                             ChartModifiers(event->modifiers()));
    }
    QWidget::mousePressEvent(event);
}

void CTrendWave::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    // Every release reaches the chart whatever the button. A ContextClick result opens the menu at
    // the pointer, and exec blocks until the menu closes, after which the unique_ptr deletes it.
    if (m_chart.OnButtonUp(p.x(), p.y()) == ChartGesture::ContextClick) {
        MakeContextMenu()->exec(mapToGlobal(p));
    }
    QWidget::mouseReleaseEvent(event);
}

void CTrendWave::wheelEvent(QWheelEvent* event)
{
    // Some systems turn the wheel sideways while a modifier is held; without
    // one, a sideways wheel (a touchpad's) moves through time.
    const QPoint delta = event->angleDelta();
    // angleDelta is in eighths of a degree, 120 per usual notch. So 240 gives 2.0 steps and a
    // touchpad's 30 gives 0.25.
    const int steps = delta.y() != 0 ? delta.y() : delta.x();
    unsigned modifiers = ChartModifiers(event->modifiers());
    // Example: a delta of (40, 0) with no modifier reaches the chart as 0.33 steps with Ctrl.
    if (delta.y() == 0 && modifiers == ChartNoModifier) {
        modifiers = ChartCtrl;
    }
    const QPoint p = event->position().toPoint();
    // A zero delta, or a wheel the chart does not use, is ignored so the parent widget can take
    // it.
    if (steps != 0 && m_chart.OnWheel(p.x(), p.y(), steps / 120.0, modifiers)) {
        event->accept();
        return;
    }
    event->ignore();
}

std::unique_ptr<QMenu> CTrendWave::MakeContextMenu()
{
    // The menu is a child of this widget and is built anew each time, so its enabled states match
    // the chart as it is now.
    auto menu = std::make_unique<QMenu>(this);
    // The actions capture nav by reference, and nav belongs to m_chart, so the menu must not
    // outlive this widget.
    TrendNavigator& nav = m_chart.Navigator();
    const bool loaded = m_chart.Model().DataSize() > 0;
    QAction* zoom =
        menu->addAction(QText(TextId::ChartMenuZoomToCursors), [&nav] { nav.ZoomToCursors(); });
    // The object names let tests find the actions.
    zoom->setObjectName(QStringLiteral("ZoomToCursors"));
    // Zoom to cursors needs loaded data and both cursors placed, where -1 means a cursor is not
    // placed.
    zoom->setEnabled(loaded && m_chart.FirstCursor() >= 0 && m_chart.SecondCursor() >= 0);
    QAction* clear = menu->addAction(QText(TextId::ChartMenuClearCursors), [this] {
        // The signal is emitted here, after the chart's cursors are cleared.
        m_chart.SetCursors(-1, -1);
        emit cursorsChanged(-1, -1);
    });
    clear->setObjectName(QStringLiteral("ClearCursors"));
    clear->setEnabled(m_chart.FirstCursor() >= 0 || m_chart.SecondCursor() >= 0);
    menu->addSeparator();
    QAction* back = menu->addAction(QText(TextId::ChartMenuBack), [&nav] { nav.Back(); });
    back->setObjectName(QStringLiteral("Back"));
    back->setEnabled(nav.CanBack());
    QAction* forward = menu->addAction(QText(TextId::ChartMenuForward), [&nav] { nav.Forward(); });
    forward->setObjectName(QStringLiteral("Forward"));
    forward->setEnabled(nav.CanForward());
    QAction* whole = menu->addAction(QText(TextId::ChartMenuWholeRange), [&nav] { nav.Home(); });
    whole->setObjectName(QStringLiteral("WholeRange"));
    // Whole range needs only loaded data.
    whole->setEnabled(loaded);
    return menu;
}

void CTrendWave::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (!hasFocus()) {
        setFocus(Qt::MouseFocusReason);
    }
    // Only the left button's double-click goes to the chart; the press before it has already gone
    // through mousePressEvent.
    if (event->button() == Qt::LeftButton) {
        const QPoint p = event->position().toPoint();
        m_chart.OnLButtonDblClk(p.x(), p.y());
    }
}

void CTrendWave::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    // The chart hears of focus only after QWidget has handled it.
    m_chart.OnSetFocus();
}

void CTrendWave::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    m_chart.OnKillFocus();
}

void CTrendWave::keyPressEvent(QKeyEvent* event)
{
    // The key is initialised because ChartKeyOf leaves it unset for keys it refuses.
    ChartKey key = ChartKey::Left;
    // The event is accepted only when the key maps and the chart used it; otherwise it goes to
    // QWidget's handler.
    if (ChartKeyOf(*event, key) && m_chart.OnKey(key, ChartModifiers(event->modifiers()))) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}
