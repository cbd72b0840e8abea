#pragma once

#include "report/StudyChart.h"
#include "study/Study.h"

#include <QWidget>
#include <optional>

// The Study view's chart: the overlay (or envelope) of a study, with the
// Data View's ways of looking closer: the wheel zooms the time axis about
// the pointer, a drag pans it, a double-click shows the whole period again,
// and a cross-hair follows the pointer with each logger's value at that time
// (its latest sample at or before it). GUI thread only.
class StudyChartWidget : public QWidget
{
    Q_OBJECT
public:
    explicit StudyChartWidget(QWidget* parent = nullptr);

    // The study shown; null for none. It must stay alive while shown (the
    // view replaces it through here before destroying it). Keeps the zoom
    // when the axis is unchanged.
    void SetStudy(const Study* study);
    void SetMode(StudyChartMode mode);
    void SetAlign(StudyAlign align);
    StudyChartMode Mode() const { return m_options.mode; }
    StudyAlign Align() const { return m_options.align; }

    // The part of the time axis shown, in axis seconds; empty for all of it.
    const std::optional<std::pair<double, double>>& Window() const { return m_options.window; }
    void SetWindow(std::optional<std::pair<double, double>> window);
    // Zooms by `factor` (< 1 closer) about the axis time at widget x.
    void ZoomAt(double x, double factor);
    // The read-out's lines at widget x: the time, then one line per logger
    // (or the band's lowest, highest and mean); empty outside the plot.
    QStringList ReadoutAt(double x) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    StudyChartFrame Frame() const;
    const StudyEnvelope* Envelope() const;
    void Redraw();

    const Study* m_study = nullptr;
    StudyChartOptions m_options;
    // Worked out when first needed, per alignment, for the study shown.
    mutable std::optional<StudyEnvelope> m_envelope;
    mutable StudyAlign m_envelopeAlign = StudyAlign::Clock;
    std::optional<double> m_cursorX;
    std::optional<double> m_dragX; // where a pan started
    std::pair<double, double> m_dragWindow{};
};
