#include "dataview/ListColumnFit.h"

#include "dataview/DataViewLayout.h"

#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <algorithm>

namespace {

// Rows read at each end of the list and spread between them. Values of one
// column differ little in width, so a sample finds the widest closely.
constexpr int kEndRows = 8;
constexpr int kSpreadRows = 24;

std::vector<int> SampleRows(int rows)
{
    std::vector<int> sample;
    if (rows <= 2 * kEndRows + kSpreadRows) {
        for (int r = 0; r < rows; ++r) {
            sample.push_back(r);
        }
        return sample;
    }
    for (int r = 0; r < kEndRows; ++r) {
        sample.push_back(r);
        sample.push_back(rows - 1 - r);
    }
    for (int k = 1; k <= kSpreadRows; ++k) {
        sample.push_back(static_cast<int>(static_cast<long long>(rows) * k / (kSpreadRows + 1)));
    }
    return sample;
}

} // namespace

ListColumnFit::ListColumnFit(QTableView& list, Spread spread)
    : QObject(&list), m_list(list), m_spread(spread)
{
    m_list.viewport()->installEventFilter(this);
    QHeaderView* header = m_list.horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    connect(header, &QHeaderView::sectionResized, this, [this](int column, int, int width) {
        // A column the user drags keeps its width as its least; the fit's own
        // changes pass. The other columns stay until the list is resized.
        if (m_fitting || column < 0 || static_cast<std::size_t>(column) >= m_needed.size()) {
            return;
        }
        if (static_cast<std::size_t>(column) >= m_floors.size()) {
            m_floors.resize(static_cast<std::size_t>(column) + 1, 0);
        }
        m_floors[static_cast<std::size_t>(column)] = width;
        m_needed[static_cast<std::size_t>(column)] =
            std::max(m_texts[static_cast<std::size_t>(column)], width);
    });
    connect(header, &QHeaderView::sortIndicatorChanged, this, [this] { Measure(); });
    if (QAbstractItemModel* model = m_list.model()) {
        connect(model, &QAbstractItemModel::modelReset, this, [this, model] {
            // Another model's columns: the drags made on the last ones are gone.
            if (static_cast<std::size_t>(model->columnCount()) != m_texts.size()) {
                m_floors.clear();
            }
            Measure();
        });
        connect(model, &QAbstractItemModel::headerDataChanged, this, [this] { Measure(); });
    }
    Measure();
}

int ListColumnFit::WantedWidth() const
{
    int width = 2 * m_list.frameWidth() +
                m_list.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &m_list);
    for (const int column : m_needed) {
        width += column;
    }
    return width;
}

void ListColumnFit::Measure()
{
    const QAbstractItemModel* model = m_list.model();
    const int columns = model != nullptr ? model->columnCount() : 0;
    m_texts.assign(static_cast<std::size_t>(columns), 0);
    const QHeaderView* header = m_list.horizontalHeader();
    const QFontMetrics metrics(m_list.font());
    // The cell's text margins as the style draws them, the grid line, and a
    // digit to spare for a sign or digit more in a row the sample skipped.
    const int margins =
        2 * (m_list.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &m_list) + 1) + 1 +
        metrics.horizontalAdvance(QLatin1Char('0'));
    const std::vector<int> rows = SampleRows(model != nullptr ? model->rowCount() : 0);
    for (int c = 0; c < columns; ++c) {
        int widest = header->sectionSizeHint(c);
        for (const int r : rows) {
            const QString text = model->data(model->index(r, c)).toString();
            widest = std::max(widest, metrics.horizontalAdvance(text) + margins);
        }
        m_texts[static_cast<std::size_t>(c)] = widest;
    }
    Combine();
}

void ListColumnFit::Combine()
{
    const int wantedBefore = WantedWidth();
    m_needed = m_texts;
    for (std::size_t c = 0; c < m_needed.size() && c < m_floors.size(); ++c) {
        m_needed[c] = std::max(m_needed[c], m_floors[c]);
    }
    Fit();
    if (WantedWidth() != wantedBefore) {
        emit WantedWidthChanged();
    }
}

void ListColumnFit::Fit()
{
    if (m_needed.empty()) {
        return;
    }
    const std::vector<int> widths =
        SpreadColumns(m_needed, m_list.viewport()->width(), m_spread == Spread::LastColumn);
    m_fitting = true;
    for (std::size_t c = 0; c < widths.size(); ++c) {
        m_list.setColumnWidth(static_cast<int>(c), widths[c]);
    }
    m_fitting = false;
}

bool ListColumnFit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_list.viewport() && event->type() == QEvent::Resize) {
        Fit();
    }
    return QObject::eventFilter(watched, event);
}
