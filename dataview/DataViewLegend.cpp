// The legend beside the channel boxes: one row per channel of the model and
// per alarm-limit line, each with its name and a sample of its pen.
#include "dataview/CDataView.h"
#include "display/ColourContrast.h"
#include "display/DisplayChannels.h"
#include "qtcommon/QtText.h"

#include <QCheckBox>
#include <QFrame>
#include <QPainter>
#include <algorithm>

namespace {

Qt::PenStyle QtPen(PenStyle pen)
{
    switch (pen) {
    case PenStyle::Dash:
        return Qt::DashLine;
    case PenStyle::DashDotDot:
        return Qt::DashDotDotLine;
    case PenStyle::Solid:
        break;
    }
    return Qt::SolidLine;
}

QColor QtColour(Rgb c)
{
    return {c.r, c.g, c.b};
}

} // namespace

void CDataView::DrawLegend(QPainter* painter)
{
    if (painter != nullptr) {
        PaintLegend(*painter);
        return;
    }
    m_legend->update();
}

void CDataView::PaintLegend(QPainter& painter)
{
    m_drawnLegendRows = LegendRowsDrawn(Browser().DeviceType());
    if (m_drawnLegendRows.empty()) {
        return;
    }
    const int pitch = ChannelBoxPitch();
    const QRect firstBox = m_channelBoxes[0]->geometry().translated(-m_legend->pos());
    // The frame's client area, grown by one pixel on every side.
    const QRect area = m_legend->rect().adjusted(-1, -1, 1, 1);
    painter.setFont(m_legend->font());
    const QFontMetrics metrics(m_legend->font());
    const auto rows = LegendRows(Browser().Texts());
    // The pen samples start after the widest name so no name runs into its
    // line ("High Alarm(RH)" is wider than "Low Alarm(dB)" in most faces),
    // but always leave a short stretch of line.
    int nameWidth = metrics.horizontalAdvance(QText(TextId::BrowserLegendLowAlarmDb));
    for (const int r : m_drawnLegendRows) {
        const LegendRow& row = rows[static_cast<std::size_t>(r)];
        const int indent = r < kDisplayChannels ? firstBox.width() + 2 : 0;
        nameWidth = std::max(nameWidth,
                             indent + metrics.horizontalAdvance(QString::fromStdString(row.name)));
    }
    nameWidth = std::min(nameWidth, area.width() - 4 - 4 - 2 - 16);

    const int left = area.left() + 4;
    const int right = area.right() - 4;
    int top = firstBox.top();
    for (std::size_t n = 0; n < m_drawnLegendRows.size(); ++n, top += pitch) {
        const int r = m_drawnLegendRows[n];
        const LegendRow& row = rows[static_cast<std::size_t>(r)];
        const QRect band(left, top, right - left, pitch);
        const Rgb background = n % 2 == 1 ? Rgb{200, 200, 200} : Rgb{220, 220, 220};
        painter.fillRect(band, QtColour(background));
        const QColor colour = QtColour(row.colour);
        // Channel rows stand beside their check box.
        const int indent = r < kDisplayChannels ? firstBox.width() + 2 : 0;
        // The name is text and must read on the grey band (gold does not); the pen sample keeps
        // the chart's own colour.
        painter.setPen(QtColour(ReadableOn(row.colour, background)));
        painter.drawText(band.adjusted(indent, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                         QString::fromStdString(row.name));
        const int y = top + pitch / 2;
        painter.setPen(QPen(colour, 1, QtPen(row.pen)));
        painter.drawLine(left + nameWidth + 4, y, area.right() - 2, y);
    }
}
