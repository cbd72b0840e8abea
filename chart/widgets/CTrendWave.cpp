#include "chart/widgets/CTrendWave.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

CTrendWave::CTrendWave(QWidget* parent) : QWidget(parent)
{
    m_scrollBar = new QScrollBar(Qt::Horizontal, this);
    m_scrollBar->setObjectName(QStringLiteral("1231"));
    m_scrollBar->setProperty("controlId", ScrollBarId);
    m_scrollBar->setGeometry(0, 0, 100, TrendChart::ScrollBarHeight);
    m_scrollBar->hide();
    connect(m_scrollBar, &QScrollBar::actionTriggered, this, &CTrendWave::OnScrollAction);

    setMouseTracking(true);
    // Tab reaches the chart too: its cursor moves by the keyboard.
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_chart.SetHost(this);
    m_chart.SetNotifyHandler([this](int channel, int sample, int code) {
        emit ownerNotify(channel, sample, code);
        return 0;
    });
    m_chart.OnSize(width(), height());
}

CTrendWave::~CTrendWave()
{
    m_chart.SetNotifyHandler({});
    m_chart.SetHost(nullptr);
}

ChartCanvas* CTrendWave::BeginDrawing(int width, int height)
{
    return m_canvas.Begin(width, height) ? &m_canvas : nullptr;
}

void CTrendWave::EndDrawing()
{
    m_canvas.End();
}

void CTrendWave::Invalidate(const ChartRect* area)
{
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
    const QSignalBlocker blocker(m_scrollBar);
    m_scrollBar->setRange(bar.minimum, lastThumb);
    m_scrollBar->setPageStep(std::max(bar.page, 1));
    m_scrollBar->setSingleStep(std::max(1, m_chart.View().Scroll().lineStep));
    m_scrollBar->setSliderPosition(bar.position);
    m_scrollBar->setValue(bar.position);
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
        m_chart.OnHScroll(ChartScrollCode::ThumbTrack, m_scrollBar->sliderPosition());
        break;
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
    m_chart.OnSize(width(), height());
}

void CTrendWave::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    if (m_chart.OnMouseMove(p.x(), p.y()) && cursor().shape() != Qt::ArrowCursor) {
        setCursor(Qt::ArrowCursor);
    }
}

void CTrendWave::mousePressEvent(QMouseEvent* event)
{
    if (!hasFocus()) {
        setFocus(Qt::MouseFocusReason);
    }
    if (event->button() == Qt::LeftButton) {
        const QPoint p = event->position().toPoint();
        m_chart.OnLButtonDown(p.x(), p.y());
    }
    QWidget::mousePressEvent(event);
}

void CTrendWave::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (!hasFocus()) {
        setFocus(Qt::MouseFocusReason);
    }
    if (event->button() == Qt::LeftButton) {
        const QPoint p = event->position().toPoint();
        m_chart.OnLButtonDblClk(p.x(), p.y());
    }
}

void CTrendWave::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    m_chart.OnSetFocus();
}

void CTrendWave::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    m_chart.OnKillFocus();
}

void CTrendWave::keyPressEvent(QKeyEvent* event)
{
    static constexpr std::pair<int, ChartKey> kKeys[] = {
        {Qt::Key_Left, ChartKey::Left},     {Qt::Key_Right, ChartKey::Right},
        {Qt::Key_PageUp, ChartKey::PageUp}, {Qt::Key_PageDown, ChartKey::PageDown},
        {Qt::Key_Home, ChartKey::Home},     {Qt::Key_End, ChartKey::End},
    };
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        for (const auto& [qtKey, key] : kKeys) {
            if (event->key() == qtKey) {
                if (m_chart.OnKey(key)) {
                    event->accept();
                    return;
                }
                break;
            }
        }
    }
    QWidget::keyPressEvent(event);
}
