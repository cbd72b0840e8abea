#pragma once

#include "chart/TrendChart.h"
#include "qtcommon/QtCanvas.h"

#include <QWidget>

class QScrollBar;

// The trend chart as a widget. Every chart operation (SetDataSize, SetXRange,
// SelectSample, ...) is inherited from TrendChart; the widget only forwards
// its window events to it and paints the image the chart drew.
class CTrendWave : public QWidget, public TrendChart, private ChartHost
{
    Q_OBJECT

public:
    static constexpr int ScrollBarId = 1231;

    explicit CTrendWave(QWidget* parent = nullptr);
    ~CTrendWave() override;

    // The finished chart image (what the window shows), e.g. for copying to the clipboard.
    const QImage& ChartImage() const { return m_canvas.Image(); }
    QScrollBar* ScrollBarWidget() const { return m_scrollBar; }

signals:
    // A double-click selected a sample: (channel, sample, code -101); channel is -1 in overlay
    // mode.
    void ownerNotify(int channel, int sample, int code);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    ChartCanvas* BeginDrawing(int width, int height) override;
    void EndDrawing() override;
    void Invalidate(const ChartRect* area) override;
    bool HasFocus() const override;
    void ScrollBarChanged(const ChartScrollBar& bar) override;
    void InvalidateScrollBar() override;

    void OnScrollAction(int action);

    QtCanvas m_canvas;
    QScrollBar* m_scrollBar = nullptr;
    bool m_applyingBar = false;
};
