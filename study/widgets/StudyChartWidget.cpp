/*
 * A widget that paints a study's chart through PaintStudyChart and adds zoom, pan and a cross-hair
 * read-out. The view state lives in m_options (mode, alignment, visible window), which Frame, the
 * painter and the read-out all share. Setters change it and call Redraw, which only schedules a
 * repaint. The envelope is computed on first need and cached until the study or alignment changes.
 * The wheel zooms through ZoomAt, press and move pan from the window captured at press, and
 * paintEvent draws the read-out from ReadoutAt at the last pointer x.
 */
#include "study/widgets/StudyChartWidget.h"

#include "model/TimeText.h"
#include "qtcommon/QtText.h"
#include "study/StudyTable.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace {

constexpr int kReadoutLines = 12; // loggers listed before "... and n more"
// One wheel notch scales the span by 0.8 (closer) or, turned back, by 1/0.8 = 1.25.
constexpr double kWheelStep = 0.8;
constexpr double kLeastSpan = 60; // seconds: closer than this shows nothing new

// The latest value of `series` at or before axis time t; NaN for none.
double LatestAt(const Study& study, int logger, double t, StudyAlign align)
{
    const LoggerSeries& s = study.series[static_cast<std::size_t>(logger)];
    // Binary search for the first sample whose axis time is after t; the sample before it is the
    // latest at or before t. This relies on s.times being ascending.
    const auto it =
        std::upper_bound(s.times.begin(), s.times.end(), t, [&](double value, std::int64_t time) {
            return value < AxisTime(study, logger, time, align);
        });
    // t lies before the logger's first sample, so there is no value.
    if (it == s.times.begin()) {
        return std::nan("");
    }
    return s.values[static_cast<std::size_t>(it - s.times.begin() - 1)];
}

} // namespace

StudyChartWidget::StudyChartWidget(QWidget* parent) : QWidget(parent)
{
    m_options.print = false;
    m_options.fontPoints = 9;
    setMouseTracking(true);
    setMinimumSize(320, 200);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void StudyChartWidget::SetStudy(const Study* study)
{
    // The zoom survives only when both the old and the new study have the same axis span; a change
    // from or to null always resets it.
    const bool sameAxis = study != nullptr && m_study != nullptr &&
                          AxisSpan(*study, m_options.align) == AxisSpan(*m_study, m_options.align);
    m_study = study;
    // The cached envelope belonged to the previous study.
    m_envelope.reset();
    if (!sameAxis) {
        m_options.window.reset();
    }
    Redraw();
}

void StudyChartWidget::SetMode(StudyChartMode mode)
{
    m_options.mode = mode;
    Redraw();
}

void StudyChartWidget::SetAlign(StudyAlign align)
{
    if (align != m_options.align) {
        m_options.align = align;
        m_options.window.reset(); // the axis means another thing now
        Redraw();
    }
}

void StudyChartWidget::SetWindow(std::optional<std::pair<double, double>> window)
{
    m_options.window = window;
    Redraw();
}

const StudyEnvelope* StudyChartWidget::Envelope() const
{
    if (m_study == nullptr || m_options.mode != StudyChartMode::Envelope) {
        return nullptr;
    }
    // Recomputed when the alignment changed since caching; the members are mutable so this const
    // getter can fill the cache.
    if (!m_envelope || m_envelopeAlign != m_options.align) {
        m_envelope = ComputeEnvelope(*m_study, m_options.align == StudyAlign::RunStart);
        m_envelopeAlign = m_options.align;
    }
    return &*m_envelope;
}

StudyChartFrame StudyChartWidget::Frame() const
{
    // Dereferences m_study; every caller checks it for null first.
    return StudyChartFrameOf(rect(), *m_study, m_options, Envelope());
}

void StudyChartWidget::ZoomAt(double x, double factor)
{
    if (m_study == nullptr) {
        return;
    }
    const StudyChartFrame f = Frame();
    const auto [first, last] = AxisSpan(*m_study, m_options.align);
    const double at = f.TimeAt(x);
    // New span = current span × factor, never under 60 s. The pointer's time keeps its relative
    // place. Example: window 0..3600, pointer at 1800, factor 0.8 gives span 2880, so x0 = 1800 −
    // 0.5 × 2880 = 360 and x1 = 3240.
    const double span = std::max((f.x1 - f.x0) * factor, kLeastSpan);
    double x0 = at - (at - f.x0) / (f.x1 - f.x0) * span;
    double x1 = x0 + span;
    // Zoomed out to the whole period or beyond: drop the window rather than show more than the
    // period.
    if (x1 - x0 >= last - first) {
        SetWindow(std::nullopt);
        return;
    }
    // Never past the period's ends.
    const double shift = x0 < first ? first - x0 : x1 > last ? last - x1 : 0;
    SetWindow(std::pair{x0 + shift, x1 + shift});
}

QStringList StudyChartWidget::ReadoutAt(double x) const
{
    if (m_study == nullptr) {
        return {};
    }
    const StudyChartFrame f = Frame();
    // A pointer over the axes or margins gives no read-out and no cross-hair.
    if (x < f.plot.left() || x > f.plot.right()) {
        return {};
    }
    const double t = f.TimeAt(x);
    // The first line is the time: local ISO clock time, or the elapsed axis text when aligned to
    // run start.
    QStringList lines{m_options.align == StudyAlign::Clock
                          ? ToQString(IsoLocalTimeText(std::llround(t)))
                          : AxisTimeText(t, m_options.align, 0)};
    const Study& s = *m_study;
    if (const StudyEnvelope* e = Envelope()) {
        // Same search as LatestAt, but over the envelope's own times, compared as doubles.
        const auto it = std::upper_bound(
            e->times.begin(), e->times.end(), t,
            [](double value, std::int64_t time) { return value < static_cast<double>(time); });
        if (it != e->times.begin()) {
            const auto i = static_cast<std::size_t>(it - e->times.begin() - 1);
            lines << QTextArgs(TextId::StudyReadoutEnvelope,
                               {ToQString(StudyValueText(s, e->min[i])),
                                ToQString(StudyValueText(s, e->max[i])),
                                ToQString(StudyValueText(s, e->mean[i], 1))});
        }
        // In envelope mode the band's line replaces the per-logger lines.
        return lines;
    }
    const int n = static_cast<int>(s.loggers.size());
    // Only the first kReadoutLines loggers get a line; the rest are counted in one "more" line.
    for (int l = 0; l < n && l < kReadoutLines; ++l) {
        const double v = LatestAt(s, l, t, m_options.align);
        lines << ToQString(s.loggers[static_cast<std::size_t>(l)].label) + QStringLiteral(": ") +
                     (std::isfinite(v) ? ToQString(StudyValueText(s, v))
                                       : QText(TextId::StatsNone));
    }
    if (n > kReadoutLines) {
        lines << QTextArgs(TextId::StudyReadoutMore, {QString::number(n - kReadoutLines)});
    }
    return lines;
}

void StudyChartWidget::Redraw()
{
    update();
}

void StudyChartWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_study == nullptr) {
        painter.fillRect(rect(), Qt::white);
        return;
    }
    PaintStudyChart(painter, rect(), *m_study, m_options, Envelope());
    // No cross-hair until the pointer moves over the widget; leaveEvent clears it again.
    if (!m_cursorX) {
        return;
    }
    const QStringList lines = ReadoutAt(*m_cursorX);
    if (lines.isEmpty()) {
        return;
    }
    const StudyChartFrame f = Frame();
    painter.setPen(QPen(QColor(90, 90, 90), 1, Qt::DashLine));
    painter.drawLine(QPointF(*m_cursorX, f.plot.top()), QPointF(*m_cursorX, f.plot.bottom()));
    painter.setFont(font());
    const QFontMetricsF metrics(font());
    qreal width = 0;
    for (const QString& line : lines) {
        width = std::max(width, metrics.horizontalAdvance(line));
    }
    // The extra 6 px pads 3 px above and below, matching the rows' offset of box.top() + 3.
    const qreal height = metrics.height() * static_cast<qreal>(lines.size()) + 6;
    // The box sits beside the cross-hair, on the side with more room.
    const qreal left = *m_cursorX + 12 + width + 8 < f.plot.right() ? *m_cursorX + 12
                                                                    : *m_cursorX - 12 - width - 8;
    const QRectF box(left, f.plot.top() + 6, width + 8, height);
    painter.setPen(QColor(160, 160, 160));
    painter.setBrush(QColor(255, 255, 240, 235));
    painter.drawRect(box);
    painter.setPen(Qt::black);
    for (int i = 0; i < lines.size(); ++i) {
        const QRectF row(box.left() + 4, box.top() + 3 + i * metrics.height(), width,
                         metrics.height());
        // In overlay mode, row i for i = 1..12 is logger i − 1, so it gets that logger's colour
        // mark. The time row and the "more" row get none.
        if (i > 0 && m_options.mode == StudyChartMode::Overlay && i <= kReadoutLines) {
            painter.fillRect(QRectF(box.left() + 1, row.top() + 2, 2, row.height() - 4),
                             StudyColour(i - 1));
        }
        painter.drawText(row, Qt::AlignLeft | Qt::AlignVCenter, lines[i]);
    }
}

void StudyChartWidget::wheelEvent(QWheelEvent* event)
{
    // angleDelta is 120 per notch, so steps are notches, negative when the wheel is turned back.
    const double steps = event->angleDelta().y() / 120.0;
    if (steps != 0) {
        ZoomAt(event->position().x(), std::pow(kWheelStep, steps));
    }
    // Accepted even with zero steps, so the wheel never reaches a parent.
    event->accept();
}

void StudyChartWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_study != nullptr) {
        const StudyChartFrame f = Frame();
        m_dragX = event->position().x();
        // The pan measures from the window at press, not from the window as it moves, so rounding
        // does not accumulate.
        m_dragWindow = {f.x0, f.x1};
    }
}

void StudyChartWidget::mouseMoveEvent(QMouseEvent* event)
{
    m_cursorX = event->position().x();
    // Panning needs a zoom window; with the whole period shown there is nothing to move.
    if (m_dragX && m_options.window && m_study != nullptr) {
        const StudyChartFrame f = Frame();
        const auto [first, last] = AxisSpan(*m_study, m_options.align);
        // Axis seconds per pixel of the window at press. Dragging right makes the shift negative
        // and shows earlier times.
        const double perPixel = (m_dragWindow.second - m_dragWindow.first) / f.plot.width();
        double shift = (*m_dragX - event->position().x()) * perPixel;
        // The clamp keeps the panned window within the axis span first..last.
        shift = std::clamp(shift, first - m_dragWindow.first, last - m_dragWindow.second);
        m_options.window = std::pair{m_dragWindow.first + shift, m_dragWindow.second + shift};
    }
    // Repaints on every move so the cross-hair follows even when not panning.
    Redraw();
}

void StudyChartWidget::mouseReleaseEvent(QMouseEvent*)
{
    // Ends the pan; the panned window stays.
    m_dragX.reset();
}

void StudyChartWidget::mouseDoubleClickEvent(QMouseEvent*)
{
    SetWindow(std::nullopt);
}

void StudyChartWidget::leaveEvent(QEvent*)
{
    // Hides the cross-hair and its read-out.
    m_cursorX.reset();
    Redraw();
}
