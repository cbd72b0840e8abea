#pragma once

#include "chart/TrendChart.h"
#include "qtcommon/QtCanvas.h"

#include <QWidget>
#include <memory>

class QMenu;
class QScrollBar;

// The trend chart as a widget. It owns its TrendChart, forwards its window
// events to it and paints the image the chart drew. The wheel, drags, the
// rubber band, the zoom keys and the context menu reach the chart's
// navigator; the owner hears of them through the two signals below. The chart operations
// (SetDataSize, SetXRange, SelectSample, ...) are made on Chart(); the few its
// owner calls alone are forwarded here. GUI thread only.
class CTrendWave : public QWidget, private ChartHost
{
    Q_OBJECT

public:
    static constexpr int ScrollBarId = 1231;

    explicit CTrendWave(QWidget* parent = nullptr);
    ~CTrendWave() override;

    TrendChart& Chart() { return m_chart; }
    const TrendChart& Chart() const { return m_chart; }
    bool SetStacked(bool bStacked) { return m_chart.SetStacked(bStacked); }
    int SetNodeTagSize(int nRadius) { return m_chart.SetNodeTagSize(nRadius); }
    int SelectSample(int nIndex) { return m_chart.SelectSample(nIndex); }

    // The finished chart image (what the window shows), e.g. for copying to the clipboard.
    const QImage& ChartImage() const { return m_canvas.Image(); }
    QScrollBar* ScrollBarWidget() const { return m_scrollBar; }
    // The context menu as a right click without movement shows it, built for the chart's state
    // now (tests trigger its actions).
    std::unique_ptr<QMenu> MakeContextMenu();

signals:
    // A double-click selected a sample: (channel, sample, code -101); channel is -1 in overlay
    // mode.
    void ownerNotify(int channel, int sample, int code);
    // The user zoomed, panned or went through the history.
    void viewChanged();
    // The user moved a cursor (click, Shift+click, keys); -1: none.
    void cursorsChanged(int first, int second);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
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
    TrendChart m_chart;
    QScrollBar* m_scrollBar = nullptr; // owned by the widget as its child
    bool m_applyingBar = false;
};
