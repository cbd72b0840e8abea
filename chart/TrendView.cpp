// The view's own settings, and how it follows the model's changes.
#include "chart/TrendView.h"

#include "chart/ChartDrawingScope.h"

#include <algorithm>

namespace {

// The label font's face; where it is missing the drawing layer picks a similar one.
constexpr const char* LabelFace = "宋体";

} // namespace

TrendView::TrendView(TrendModel& model) : m_model(model)
{
    m_labelFont = ChartFont{LabelFace, 500, 7, 14, false};
    const int titleHeight = m_labelFont.charHeight + 4;
    m_titleFont = ChartFont{LabelFace, 600, titleHeight / 2, titleHeight, true};
    const int cw = CharWidth();
    const int ch = m_labelFont.charHeight;
    m_geo.leftMargin = 10 * cw;
    m_geo.topMargin = 2 * ch - 2;
    m_geo.rightMargin = 6 * cw;
    m_geo.bottomMargin = m_nTimeLabelLines * ch + 4;
}

int TrendView::CharWidth() const
{
    return m_labelFont.charWidth != 0 ? m_labelFont.charWidth : m_labelFont.charHeight / 2;
}

bool TrendView::EnableRefresh(bool bOn)
{
    const bool previous = m_bRefresh;
    m_bRefresh = bOn;
    Refresh();
    return previous;
}

void TrendView::SetTextFont(int nCharWidth, int nCharHeight)
{
    m_labelFont = ChartFont{LabelFace, 500, nCharWidth, nCharHeight, false};
}

void TrendView::SetTimeLabelLines(int lines)
{
    m_nTimeLabelLines = std::clamp(lines, 1, 2);
    m_geo.bottomMargin = m_nTimeLabelLines * m_labelFont.charHeight + 4;
}

void TrendView::DataReset()
{
    // New data opens at its start with the cursor cleared: nothing of the last
    // data's scroll position, cursor or double-click carries over.
    m_bViewAtStart = true;
    m_scroll.firstVisible = 0;
    m_cursor.sample = 0;
    m_cursor.channel = -1;
    m_cursor.crossHair = {-1, -1};
    m_cursor.first = -1;
    m_cursor.second = -1;
    m_nLastDblChannel = -1;
    m_nLastDblSample = -1;
    // The old window may lie beyond the new data; keep every read inside it.
    const int points = m_model.DataSize();
    if (m_scroll.firstVisible >= points) {
        m_scroll.firstVisible = 0;
        m_scroll.visibleCount = 0;
    }
    m_scroll.visibleCount = std::min(m_scroll.visibleCount, points - m_scroll.firstVisible);
    UpdateScrollBar();
}

void TrendView::XAxisChanged()
{
    UpdateScrollBar();
    UpdateVisibleWindow();
    Refresh();
}

int TrendView::ClampToWindow(int nIndex) const
{
    return std::clamp(nIndex, m_scroll.firstVisible,
                      m_scroll.firstVisible + std::max(m_scroll.visibleCount, 1) - 1);
}

float TrendView::GetValue(int nChannel, int nIndex) const
{
    if (nChannel < 0 || nChannel >= TrendModel::MaxChannels || nIndex < 0 ||
        m_scroll.visibleCount == 0) {
        return 0.0f;
    }
    return m_model.StoredValue(nChannel, ClampToWindow(nIndex));
}

void TrendView::Refresh()
{
    if (!m_bRefresh) {
        return;
    }
    ComputeLayout();
    RedrawImage(nullptr);
}

void TrendView::RedrawImage(const ChartRect* invalidate)
{
    if (m_host == nullptr) {
        m_cursor.crossHair = {-1, -1};
        return;
    }
    if (m_geo.clientWidth > 0 && m_geo.clientHeight > 0) {
        ChartDrawingScope scope(m_host, m_geo.clientWidth, m_geo.clientHeight);
        if (scope.Canvas() != nullptr) {
            DrawChart(*scope.Canvas());
        }
        m_cursor.crossHair = {-1, -1};
    }
    m_host->Invalidate(invalidate);
}
