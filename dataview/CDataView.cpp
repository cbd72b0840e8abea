/*
 * Shows one record session as a data list, a parameter list, a trend chart, a statistics panel and
 * a legend, with browse controls that pick the time range. LoadRecord or SetSession lead to
 * RecordChanged, which resets channel boxes, parameters and dates; ShowFill then feeds the
 * session's current range into list, statistics and chart, and Browse asks the session for a new
 * range before calling ShowFill again. The m_boxOn flags are shared by the channel boxes, the
 * chart and the statistics panel. UpdateLayout and PlaceListsAndChart place the widgets, and the
 * host's callbacks supply the clock, the record path and the stored arrangement.
 */
#include "dataview/CDataView.h"

#include "browser/ChartFeed.h"
#include "browser/qt/ParamListSource.h"
#include "browser/qt/RecordListModel.h"
#include "chart/widgets/CTrendWave.h"
#include "dataview/DataViewStatsPanel.h"
#include "dataview/FormUnits.h"
#include "dataview/ListColumnFit.h"
#include "model/DeviceModel.h"
#include "qtcommon/NativePath.h"
#include "report/ReportChart.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableView>
#include <ctime>

namespace {

// The chart repaints once, when the last of a batch of changes is made.
class ChartRefreshOff
{
public:
    // Refresh is turned off on construction and back on when the scope ends, including early
    // returns; the class cannot be copied, so the pair is never run twice.
    explicit ChartRefreshOff(TrendChart& chart) : m_chart(chart) { m_chart.EnableRefresh(false); }
    ~ChartRefreshOff() { m_chart.EnableRefresh(true); }
    ChartRefreshOff(const ChartRefreshOff&) = delete;
    ChartRefreshOff& operator=(const ChartRefreshOff&) = delete;

private:
    TrendChart& m_chart;
};

} // namespace

CDataView::CDataView(QWidget* parent)
    : QWidget(parent), m_session(std::make_shared<RecordSession>())
{
    setObjectName(QStringLiteral("DataView"));
    QFont form = font();
    form.setPixelSize(11);
    setFont(form);

    // All panels are built before the statistics panel; PlaceListsAndChart and UpdateLayout return
    // early until it exists.
    CreateListsAndChart();
    CreateBrowsePanel();
    CreateListTrendPanel();
    CreateLegendPanel();
    CreateReportButtons();
    m_statsPanel = new DataViewStatsPanel(this);
    connect(m_statsPanel, &DataViewStatsPanel::ExpandedChanged, this,
            [this] { PlaceListsAndChart(); });

    // The chart is set up with the current time before any record is loaded.
    SetUpChart(m_chart->Chart(), Browser().Texts(), Now());
    // The parameter list is headed before any record arrives.
    SetParamList(*m_paramModel, Browser().Params());
    connect(m_chart, &CTrendWave::ownerNotify, this, &CDataView::OnChartNotify);
    connect(m_chart, &CTrendWave::viewChanged, this, &CDataView::SyncZoomLists);
    connect(m_chart, &CTrendWave::cursorsChanged, this, &CDataView::OnChartCursors);

    ApplyRadioEnabling();
    ApplyFillEnabling();
    ShowChannelBoxes();
    // The least size covers the tallest legend of any model, as LeastSize computes.
    setMinimumSize(LeastSize());
}

CDataView::~CDataView() = default;

void CDataView::SetHost(DataViewHost host)
{
    m_host = std::move(host);
    if (m_host.trendPos) {
        // Any stored value other than ArrangeVertical is taken as horizontal, and the matching
        // radio button is checked before the layout is redone.
        m_arrangement = m_host.trendPos() == ArrangeVertical ? ArrangeVertical : ArrangeHorizontal;
        (m_arrangement == ArrangeVertical ? m_vertical : m_horizontal)->setChecked(true);
        UpdateLayout();
    }
}

void CDataView::SetSaveFileChooser(std::function<QString(const QString&)> chooser)
{
    m_chooseSaveFile = std::move(chooser);
}

std::int64_t CDataView::Now() const
{
    // The host's clock when it gives one, otherwise the system time in seconds.
    return m_host.now ? m_host.now() : static_cast<std::int64_t>(std::time(nullptr));
}

void CDataView::SetSession(std::shared_ptr<RecordSession> session)
{
    // A null session or the one already shown changes nothing.
    if (session == nullptr || session == m_session) {
        return;
    }
    m_session = std::move(session);
    // An unloaded session is adopted, but the widgets are refreshed only once a session has a
    // record.
    if (m_session->Loaded()) {
        RecordChanged();
    }
}

void CDataView::LoadRecord(const TestRecord* record)
{
    if (record == nullptr) {
        return;
    }
    // The record path comes from the host's callback, or is empty when the host gives none.
    m_session->Adopt(*record, NativeFromPath(m_host.recordPath ? m_host.recordPath() : QString()));
    RecordChanged();
}

QString CDataView::RecordPath() const
{
    return PathFromNative(m_session->Path());
}

void CDataView::RecordChanged()
{
    if (!m_session->Loaded()) {
        return;
    }
    const int previousType = m_shownType;
    m_shownType = Browser().DeviceType();

    // The boxes carry over from the last record; when none of this model's
    // boxes is left checked its first channel shows, so the chart is never
    // empty.
    const int count = Browser().Channels().count;
    // Only the first count flags are looked at: for a 4-channel model with boxes 0 to 3 off and
    // box 5 on, none counts as checked and box 0 is turned on.
    const bool anyChecked =
        std::any_of(m_boxOn.begin(), m_boxOn.begin() + count, [](bool on) { return on; });
    if (!anyChecked && count > 0) {
        m_boxOn[0] = true;
    }

    SetParamList(*m_paramModel, Browser().Params());
    // From/To start on the record's own days, so "From" finds its samples
    // whenever it was recorded.
    const RecordDays days = RecordDaysOf(*m_session->Record(), Now());
    m_rangeStart->setDate(QDateTime::fromSecsSinceEpoch(days.first).date());
    m_rangeEnd->setDate(QDateTime::fromSecsSinceEpoch(days.last).date());
    // A new record always starts in the All mode.
    m_browseModes->button(IdAll)->setChecked(true);
    ApplyRadioEnabling();
    ShowFill();
    UpdateStatusText();
    // Layout and legend depend on the model type, so they are redone only when it changes.
    if (m_shownType != previousType) {
        UpdateLayout();
        DrawLegend();
    }
    ShowChannelBoxes();
    emit EnablingChanged();
}

void CDataView::OnUpdate(const QString& documentPath)
{
    if (!documentPath.isEmpty()) {
        emit OpenRecordRequested(documentPath);
    }
}

void CDataView::FillRecords(std::int64_t fromTime, std::int64_t toTime)
{
    m_session->FillRecords(fromTime, toTime);
    ShowFill();
}

// Puts the session's current range into the list, the statistics and the chart.
void CDataView::ShowFill()
{
    // Both zoom lists return to their restore entry, since new data is shown unzoomed.
    SetZoomEntry(*m_xZoom, kXZoomRestore, kXZoomEntries);
    SetZoomEntry(*m_yZoom, kYZoomRestore, kYZoomEntries);
    // New data has no cursors, so no selection to count.
    m_statsPanel->SetSelectionStats(std::nullopt);
    // Updates are off while the table, statistics and marks are replaced, and back on at the end.
    m_dataList->setUpdatesEnabled(false);
    m_dataModel->SetTable(Browser().Data());
    m_statsPanel->SetStats(m_session->Stats());
    m_statsPanel->SetChannelBoxes(Browser().Channels(), m_boxOn);
    SetListMarks();
    m_dataList->horizontalHeader()->setSortIndicatorShown(false);
    // -1 stands for no sort column, so the next header click sorts in ascending order.
    m_sortColumn = -1;
    m_chart->Chart().SetBands(BandsOf(m_session->Stats()));
    // A shown record with nothing in the range says so, in the list and in
    // the chart, rather than leaving an empty table and bare axes.
    const std::string empty = Browser().EmptyRangeText();
    m_chart->Chart().SetEmptyText(empty);
    m_emptyListNote->setText(QString::fromStdString(empty));
    m_emptyListNote->setGeometry(m_dataList->viewport()->geometry());
    m_emptyListNote->setVisible(!empty.empty());
    // 10 Y divisions while the list is shown, otherwise 5; UpdateLayout uses the same rule.
    ApplyTrendFeed(m_chart->Chart(), Browser().Feed(), Browser().Channels(), m_boxOn,
                   m_showList->isChecked() ? 10 : 5);
    ApplyFillEnabling();
    if (Browser().ShownRecords() > 0) {
        m_dataList->scrollToBottom();
    }
    m_dataList->setUpdatesEnabled(true);
}

BrowseMode CDataView::SelectedMode() const
{
    switch (m_browseModes->checkedId()) {
    case IdForwardDays:
        return BrowseMode::ForwardDays;
    case IdForwardMonths:
        return BrowseMode::ForwardMonths;
    case IdFrom:
        return BrowseMode::FromTo;
    default:
        return BrowseMode::All;
    }
}

void CDataView::Browse()
{
    // Each picked date is sent as the epoch seconds of its local noon.
    const auto localNoon = [](const QDate& date) {
        return QDateTime(date, QTime(12, 0)).toSecsSinceEpoch();
    };
    BrowseInput input;
    input.mode = SelectedMode();
    input.daysBack = m_daysBack->value();
    input.monthsBack = m_monthsBack->value();
    input.rangeStart = localNoon(m_rangeStart->date());
    input.rangeEnd = localNoon(m_rangeEnd->date());
    const BrowseRange range = m_session->Browse(input, Now());
    if (input.mode == BrowseMode::ForwardDays || input.mode == BrowseMode::ForwardMonths) {
        // The pickers show the range the forward choice stands for.
        m_rangeStart->setDate(QDateTime::fromSecsSinceEpoch(range.from).date());
        m_rangeEnd->setDate(QDateTime::fromSecsSinceEpoch(range.to).date());
    }
    ShowFill();
    UpdateStatusText();
}

void CDataView::ApplyRadioEnabling()
{
    const int mode = m_browseModes->checkedId();
    // Only the inputs of the checked mode are enabled; All enables none of them.
    m_daysBack->setEnabled(mode == IdForwardDays);
    m_monthsBack->setEnabled(mode == IdForwardMonths);
    m_rangeStart->setEnabled(mode == IdFrom);
    m_rangeEnd->setEnabled(mode == IdFrom);
}

void CDataView::ApplyFillEnabling()
{
    // Zoom and node tags need rows in the range; Browse only needs the record to hold any.
    const bool shown = Browser().ShownRecords() > 0;
    m_xZoom->setEnabled(shown);
    m_yZoom->setEnabled(shown);
    m_nodeTag->setEnabled(shown);
    m_browseButton->setEnabled(Browser().TotalRecords() > 0);
}

void CDataView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    UpdateLayout();
}

bool CDataView::eventFilter(QObject* watched, QEvent* event)
{
    // Keeps the empty-range note laid exactly over the list's viewport when it resizes.
    if (watched == m_dataList->viewport() && event->type() == QEvent::Resize) {
        m_emptyListNote->setGeometry(m_dataList->viewport()->geometry());
    }
    return QWidget::eventFilter(watched, event);
}

void CDataView::UpdateLayout()
{
    // Returns while the widgets are still being built.
    if (m_chart == nullptr || m_dataList == nullptr || m_legend == nullptr ||
        m_statsPanel == nullptr) {
        return;
    }
    const bool listShown = m_showList->isChecked();
    const bool trendShown = m_showTrend->isChecked();
    PlaceListsAndChart();

    {
        const ChartRefreshOff off(m_chart->Chart());
        // The chart is stacked only when it is shown without the list.
        m_chart->SetStacked(trendShown && !listShown);
        if (HasRecord()) {
            ApplyYScales(listShown ? 10 : 5);
            // The stored scales are the 1x ones: the Y list says so.
            SetZoomEntry(*m_yZoom, kYZoomRestore, kYZoomEntries);
        }
    }
    const QRect frame = m_legend->geometry();
    // The legend keeps its position and width; only its height follows the model's channel count.
    m_legend->setGeometry(frame.left(), frame.top(), frame.width(),
                          LegendHeight(Browser().DeviceType(), ChannelBoxPitch()));
    PlaceReportButtons(m_legend->geometry().bottom());
    // The panels grow with a tall legend, so no group's edge runs through it.
    const int bottom = FormBottom(Browser().DeviceType());
    for (QWidget* group : m_groups) {
        group->setGeometry(group->x(), group->y(), group->width(), bottom - group->y());
    }
}

int CDataView::FormBottom(int deviceType) const
{
    // The legend's last pixel row: top plus height minus one.
    const int legendBottom = m_legend->y() + LegendHeight(deviceType, ChannelBoxPitch()) - 1;
    // Never above DuY(297), and at least three dialog units below the report buttons.
    return std::max(DuY(297), ReportButtonsBottom(legendBottom) + DuY(3));
}

QSize CDataView::LeastSize() const
{
    // The form is as tall as the tallest legend needs, so a record of another
    // model never makes the page grow; the chart beside the template-wide
    // lists keeps room for its scales and its read-out.
    int bottom = 0;
    for (int type = kFirstModel; type <= kLastModel; ++type) {
        bottom = std::max(bottom, FormBottom(type));
    }
    constexpr int kLeastChartWidth = 320;
    // One is added because bottom is the last pixel row, not a height.
    return {m_anchor->x() + m_anchor->width() + kLeastChartWidth, bottom + 1};
}

void CDataView::ApplyYScales(int divisions)
{
    ::ApplyYScales(m_chart->Chart(), Browser().Ranges(), Browser().Channels(), divisions);
}

int CDataView::ChannelBoxPitch() const
{
    // Half the distance between the bottoms of boxes 0 and 2: bottoms at 100 and 140 give a pitch
    // of 20.
    return (m_channelBoxes[2]->geometry().bottom() - m_channelBoxes[0]->geometry().bottom()) / 2;
}

void CDataView::ShowChannelBoxes()
{
    const int count = Browser().Channels().count;
    for (int k = 0; k < kChannelBoxes; ++k) {
        QCheckBox* box = m_channelBoxes[static_cast<std::size_t>(k)];
        // Blocked so that setting the check raises no toggled signal.
        const QSignalBlocker block(box);
        box->setChecked(m_boxOn[static_cast<std::size_t>(k)]);
        // Boxes beyond the model's channel count are hidden but keep their flag.
        box->setVisible(k < count);
    }
}

void CDataView::ApplyChannelBoxes()
{
    // The flags as they stood, restored if this change would leave no channel checked.
    const auto saved = m_boxOn;
    for (int k = 0; k < kChannelBoxes; ++k) {
        m_boxOn[static_cast<std::size_t>(k)] =
            m_channelBoxes[static_cast<std::size_t>(k)]->isChecked();
    }
    const int count = Browser().Channels().count;
    // Only the model's own channels count: with 3 channels, box 5 alone checked still counts as
    // none.
    if (std::none_of(m_boxOn.begin(), m_boxOn.begin() + count, [](bool on) { return on; })) {
        // The last checked channel stays checked.
        m_boxOn = saved;
        for (int k = 0; k < kChannelBoxes; ++k) {
            QCheckBox* box = m_channelBoxes[static_cast<std::size_t>(k)];
            const QSignalBlocker block(box);
            box->setChecked(m_boxOn[static_cast<std::size_t>(k)]);
        }
        return;
    }
    if (HasRecord()) {
        ::ApplyChannelBoxes(m_chart->Chart(), Browser().Channels(), m_boxOn);
    }
    // The panel's rows changed: only its height and its neighbour's move.
    m_statsPanel->SetChannelBoxes(Browser().Channels(), m_boxOn);
    // PlaceListsAndChart works out the new geometry from the panel's changed height.
    PlaceListsAndChart();
}

void CDataView::UpdateStatusText()
{
    // The same text becomes the window title and goes to listeners.
    m_statusText = QString::fromStdString(Browser().StatusText());
    setWindowTitle(m_statusText);
    emit StatusTextChanged(m_statusText);
}

void CDataView::OnArrangementClicked()
{
    m_arrangement = m_vertical->isChecked() ? ArrangeVertical : ArrangeHorizontal;
    UpdateLayout();
    if (m_host.setTrendPos) {
        // The host stores the arrangement when it offers a way to do so.
        m_host.setTrendPos(m_arrangement);
    }
}

void CDataView::OnShowClicked()
{
    UpdateLayout();
}

void CDataView::OnNodeTagClicked()
{
    const ChartRefreshOff off(m_chart->Chart());
    // Markers are drawn at size 3 when checked and hidden with size 0.
    m_chart->SetNodeTagSize(m_nodeTag->isChecked() ? 3 : 0);
}

void CDataView::OnXZoom(int entry)
{
    if (entry >= kXZoomEntries) {
        return; // "Custom" only says what the chart shows
    }
    // Returns nothing when the entry gives no view, and the chart is then left as it is.
    if (const auto view = Browser().XZoom(entry)) {
        ApplyXZoom(m_chart->Chart(), *view);
    }
}

void CDataView::OnYZoom(int entry)
{
    if (entry >= kYZoomEntries) {
        return;
    }
    if (const auto scales = Browser().YZoom(entry)) {
        ApplyYZoom(m_chart->Chart(), *scales);
    }
}

void CDataView::OnDataListDoubleClicked(int viewRow)
{
    if (Browser().ShownRecords() > 0 && viewRow >= 0) {
        // Chart samples are numbered like the table's rows.
        m_chart->SelectSample(m_dataModel->TableRow(viewRow));
    }
}

void CDataView::OnChartNotify(int channel, int sample, int /*code*/)
{
    // Overlay mode names no channel: the list stays as it is.
    if (channel == -1 || sample < 0) {
        return;
    }
    // The sample's row in the sorted view; negative when the list does not show it.
    const int viewRow = m_dataModel->ViewRow(sample);
    if (viewRow < 0) {
        return;
    }
    const QModelIndex index = m_dataModel->index(viewRow, 0);
    m_dataList->scrollTo(index);
    m_dataList->setCurrentIndex(index);
    m_dataList->selectRow(viewRow);
}

void CDataView::OnHeaderClicked(int column)
{
    // A second click on the ascending column sorts it in descending order; a click on any other
    // column, or a third click, sorts in ascending order.
    m_sortOrder = column == m_sortColumn && m_sortOrder == Qt::AscendingOrder ? Qt::DescendingOrder
                                                                              : Qt::AscendingOrder;
    m_sortColumn = column;
    QHeaderView* header = m_dataList->horizontalHeader();
    header->setSortIndicatorShown(true);
    header->setSortIndicator(column, m_sortOrder);
    m_dataModel->sort(column, m_sortOrder);
}

void CDataView::PlaceListsAndChart()
{
    if (m_statsPanel == nullptr || m_showTrend == nullptr) {
        return; // still being built
    }
    const ListWants wants{m_dataFit->WantedWidth(), m_paramFit->WantedWidth()};
    const auto rects = LayoutRects(rect(), m_anchor->geometry(), m_arrangement,
                                   m_showList->isChecked(), m_showTrend->isChecked(), wants);
    // Without rects only the statistics panel is hidden; the lists and chart keep their last
    // places.
    if (!rects) {
        m_statsPanel->hide();
        return;
    }
    DataViewRects r = *rects;
    PlaceStatsPanel(r);
    m_dataList->setVisible(r.listsShown);
    m_paramList->setVisible(r.listsShown);
    m_chart->setVisible(r.chartShown);
    if (r.listsShown) {
        m_dataList->setGeometry(r.dataList);
        m_paramList->setGeometry(r.paramList);
    }
    if (r.chartShown) {
        m_chart->setGeometry(r.chart);
    }
}

void CDataView::PlaceStatsPanel(DataViewRects& rects)
{
    // The panel takes the foot of the chart, or of the data list when the chart is hidden, and
    // never more than two fifths of it.
    QRect& host = rects.chartShown ? rects.chart : rects.dataList;
    // A host 500 pixels tall whose panel wants 300 gets min(300, 200) = 200; the host shrinks to
    // 300 and the panel fills its last 200 rows.
    const int height = std::min(m_statsPanel->PreferredHeight(host.width()), host.height() * 2 / 5);
    host.setHeight(host.height() - height);
    m_statsPanel->setGeometry(host.left(), host.top() + host.height(), host.width(), height);
    m_statsPanel->show();
}

void CDataView::SetListMarks()
{
    std::shared_ptr<const LimitMarks> marks = m_session->Marks();
    // With no marked cell the marker is cleared, so the model draws plain cells.
    if (marks->MarkedCells() == 0) {
        m_dataModel->SetCellMarker({});
        return;
    }
    // Colours and tips in the order of marks->Kinds(), so an index from IndexAt picks the matching
    // entry.
    auto kinds = std::make_shared<std::vector<RecordListModel::CellMark>>();
    for (const LimitMark& mark : marks->Kinds()) {
        kinds->push_back({QColor(mark.colour.r, mark.colour.g, mark.colour.b),
                          QString::fromStdString(mark.tip)});
    }
    // The marker holds its own share of the marks: they stay valid however
    // long the model keeps it, and the next range gives the model a new one.
    m_dataModel->SetCellMarker(
        [marks = std::move(marks), kinds](int row, int column) -> const RecordListModel::CellMark* {
            const int index = marks->IndexAt(row, column);
            // Cells without a mark get a null pointer.
            return index < 0 ? nullptr : &(*kinds)[static_cast<std::size_t>(index)];
        });
}
