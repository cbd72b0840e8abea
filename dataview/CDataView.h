#pragma once

#include "audit/AuditEntry.h"
#include "browser/RecordSession.h"
#include "dataview/DataViewLayout.h"
#include "model/AtomicFile.h"
#include "report/RunReport.h"

#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class AuditSink;
class CTrendWave;
class DataViewStatsPanel;
class ListColumnFit;
class ParamListModel;
class RecordListModel;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QPainter;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableView;
struct TestRecord;

// What the page needs of the window that holds it. Every member may be left
// empty: the page then keeps the arrangement to itself, proposes exports in
// the working folder and uses the system clock.
struct DataViewHost
{
    std::function<int()> trendPos;        // stored arrangement (0 horizontal, 1 vertical)
    std::function<void(int)> setTrendPos; // the user picked another arrangement
    std::function<QString()> dataFolder;  // where the first export of a record is proposed
    // The folder last used for a kind of file (LastFolders::kExport, ...);
    // empty when none was kept, and then the data folder is proposed.
    std::function<QString(const char* kind)> lastFolder;
    std::function<void(const char* kind, const QString& path)> rememberFolder;
    std::function<QString()> recordPath; // the file a record given to LoadRecord came from
    std::function<std::int64_t()> now;   // seconds since 1970, for "Forward" browsing
    // The audit trail that exports, signatures and the record's entries go
    // to; none (or null) leaves them unrecorded and "Sign..." disabled.
    std::function<AuditSink*()> audit;
};

// The "Data View" page: the record of a record session as a list and a trend
// over a chosen time range, with its parameters, statistics, legend, channel
// boxes, zoom and exports. The page shares the session with whoever gave it
// (it starts with an empty one of its own); the list, chart and statistics
// panel show what the session holds and Browse selects the session's range.
// Control ids are the widgets' object names.
class CDataView : public QWidget
{
    Q_OBJECT

public:
    enum ControlId : int
    {
        IdDataList = 1000,
        IdChart = 1001,
        IdParamList = 1002,
        IdBrowseGroup = 1010,
        IdBrowse = 1011,
        IdRangeEnd = 1015,
        IdXZoom = 1027,
        IdYZoom = 1028,
        IdNodeTag = 1029,
        IdFrom = 1034,
        IdAll = 1038,
        IdDaysBack = 1041,   // the number box with its up-down arrows (1040)
        IdMonthsBack = 1042, // likewise with 1043
        IdHorizontal = 1044,
        IdVertical = 1045,
        IdShowList = 1049,
        IdShowTrend = 1050,
        IdLegend = 1051,
        IdFirstChannelBox = 1071, // 1071..1078
        IdListTrendGroup = 1212,
        IdRangeStart = 1213,
        IdAnchor = 1220,
        IdForwardDays = 1235,
        IdForwardMonths = 1236,
    };
    static constexpr int kChannelBoxes = 8;

    explicit CDataView(QWidget* parent = nullptr);
    ~CDataView() override;

    // Reads the stored arrangement at once.
    void SetHost(DataViewHost host);

    // Shows `session` from now on; one that already holds a record is shown
    // at once. Meant to be given before the first record (null is ignored).
    void SetSession(std::shared_ptr<RecordSession> session);
    // The session holds another record (opened or downloaded): the page
    // shows it over its whole range.
    void RecordChanged();
    // Shows a copy of `record` (null is ignored) through the session, as the
    // file the host's recordPath names.
    void LoadRecord(const TestRecord* record);
    void LoadRecord(const TestRecord& record) { LoadRecord(&record); }
    // The document changed: a named file is handed to the window to open.
    void OnUpdate(const QString& documentPath);

    // Export and Copy Trend are enabled exactly while a record is shown.
    bool CanExport() const { return m_session->Loaded(); }
    bool HasRecord() const { return CanExport(); }
    const QString& StatusText() const { return m_statusText; }

    // Operations of the page, public for the window and for tests.
    void FillRecords(std::int64_t fromTime, std::int64_t toTime);
    void Browse();
    void UpdateLayout();
    void DrawLegend(QPainter* painter = nullptr);
    void ShowChannelBoxes();
    void ApplyChannelBoxes();
    void ApplyYScales(int divisions);
    void UpdateStatusText();
    // The smallest size at which no control, legend row or button is cut,
    // for a record of any model; also the page's minimum size.
    QSize LeastSize() const;
    // Writes the shown lists to `path` by its extension; false with the
    // reason when nothing was written (also for a name without a usable
    // extension, and for the shown record's own file under any name).
    WriteResult ExportTo(const QString& path);

    // Replaces the save dialog (tests); it gets the proposal and returns the
    // chosen path, empty for Cancel.
    void SetSaveFileChooser(std::function<QString(const QString& proposed)> chooser);

    const RecordSession& Session() const { return *m_session; }
    const RecordBrowser& Browser() const { return m_session->Browser(); }
    CTrendWave* Chart() const { return m_chart; }
    QTableView* DataList() const { return m_dataList; }
    QTableView* ParamList() const { return m_paramList; }
    DataViewStatsPanel* StatsPanel() const { return m_statsPanel; }
    QCheckBox* ChannelBox(int k) const { return m_channelBoxes[static_cast<std::size_t>(k)]; }
    QFrame* LegendFrame() const { return m_legend; }
    // The line the data list shows in place of rows while the range holds
    // no sample of a shown record (hidden otherwise).
    QLabel* EmptyListNote() const { return m_emptyListNote; }
    int Arrangement() const { return m_arrangement; }
    std::array<bool, kChannelBoxes> ChannelBoxFlags() const { return m_boxOn; }
    // The legend rows drawn by the last paint, in order.
    const std::vector<int>& DrawnLegendRows() const { return m_drawnLegendRows; }

public slots:
    // Command 32795: save dialog, export, result message.
    void Export();
    // Command 32796: the chart's picture onto the clipboard.
    bool CopyTrendToClipboard();
    void CopyTrend() { CopyTrendToClipboard(); }
    // Report...: the print preview of the report of the record and range shown.
    void ShowReport();
    // Save Chart As...: save dialog, then SaveChartTo and a message on failure.
    void SaveChartAs();
    // Sign...: the signing dialog for the shown record's file.
    void SignRecord();
    // Audit Trail...: the trail's entries about the shown record's content.
    void ShowRecordAudit();

public:
    // The chart with title, legend and units as PNG, SVG or PDF by the name's
    // extension; refused (NotAFile) for another extension or the record's own file.
    WriteResult SaveChartTo(const QString& path);
    // What the report and the preview show: range, statistics and boxes as on screen.
    ReportRequest MakeReportRequest() const;
    // A session of its own for a report judged against `limits` (given in
    // the report dialog): the record and range on show, while the screen
    // keeps the record's limits. Null while no record is shown.
    std::unique_ptr<RecordSession>
    ReportSessionWith(const std::vector<LimitOverride>& limits) const;

signals:
    // The status text (also the page's window title) changed; the window
    // redraws its caption.
    void StatusTextChanged(const QString& text);
    // The document names a record file the window should open.
    void OpenRecordRequested(const QString& path);
    // A record was shown: the window re-reads CanExport.
    void EnablingChanged();
    // The shown record's file was signed: the window shows its signatures.
    void RecordSigned(const QString& path);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class DataViewLegendFrame;

    void CreateBrowsePanel();
    void CreateListTrendPanel();
    void CreateLegendPanel();
    void CreateListsAndChart();
    void CreateReportButtons();
    int PlaceReportButtons(int top); // below the legend; returns their bottom
    static int ReportButtonsBottom(int top);
    // Bottom of the form's panels with a model's legend, in page pixels.
    int FormBottom(int deviceType) const;
    void SetUpDataList();
    void SetUpParamList();

    void ShowFill();
    void ApplyRadioEnabling();
    void ApplyFillEnabling();
    BrowseMode SelectedMode() const;
    void OnArrangementClicked();
    void OnShowClicked();
    void OnNodeTagClicked();
    void OnXZoom(int entry);
    void OnYZoom(int entry);
    void OnDataListDoubleClicked(int viewRow);
    // A single click on a row: the chart's cursor goes to its sample, centred.
    void OnDataListClicked(int viewRow);
    // The chart's cursors moved: the list selects the first one's row and the
    // statistics count the span between the two.
    void OnChartCursors(int first, int second);
    // The zoom lists show the chart's steps, or "Custom" for a view of the user's own.
    void SyncZoomLists();
    static void SetZoomEntry(QComboBox& list, int entry, int entries);
    void OnChartNotify(int channel, int sample, int code);
    void OnHeaderClicked(int column);
    void PlaceListsAndChart();
    void PlaceStatsPanel(DataViewRects& rects);
    void SetListMarks();
    void PaintLegend(QPainter& painter);
    int ChannelBoxPitch() const;
    std::int64_t Now() const;
    QString ProposedExportPath() const;
    // The folder a file dialog for `kind` starts in: the one last used for
    // it, else the data folder.
    QString StartFolder(const char* kind) const;
    void RememberFolder(const char* kind, const QString& path) const;
    void ShowResult(WriteResult result, const QString& path);
    bool IsShownRecordFile(const QString& path) const;

    QString RecordPath() const;
    AuditSink* Audit() const;
    // Whether the trail can take the entry of an action about to be done;
    // says why not in a warning box.
    bool AuditAllows();
    void RecordOutput(AuditAction action, const QString& output, const std::string& failure);

    DataViewHost m_host;
    std::shared_ptr<RecordSession> m_session; // never null
    int m_shownType = 0;                      // the model of the record last shown
    std::function<QString(const QString&)> m_chooseSaveFile;

    QTableView* m_dataList = nullptr;
    QLabel* m_emptyListNote = nullptr; // a child of the list, over its viewport
    QTableView* m_paramList = nullptr;
    CTrendWave* m_chart = nullptr;
    DataViewStatsPanel* m_statsPanel = nullptr;
    RecordListModel* m_dataModel = nullptr;
    ParamListModel* m_paramModel = nullptr;
    ListColumnFit* m_dataFit = nullptr;
    ListColumnFit* m_paramFit = nullptr;

    QButtonGroup* m_browseModes = nullptr;
    QSpinBox* m_daysBack = nullptr;
    QSpinBox* m_monthsBack = nullptr;
    QDateEdit* m_rangeStart = nullptr;
    QDateEdit* m_rangeEnd = nullptr;
    QPushButton* m_browseButton = nullptr;
    QRadioButton* m_horizontal = nullptr;
    QRadioButton* m_vertical = nullptr;
    QCheckBox* m_showList = nullptr;
    QCheckBox* m_showTrend = nullptr;
    QComboBox* m_xZoom = nullptr;
    QComboBox* m_yZoom = nullptr;
    QCheckBox* m_nodeTag = nullptr;
    QFrame* m_legend = nullptr;
    QWidget* m_anchor = nullptr;
    std::array<QCheckBox*, kChannelBoxes> m_channelBoxes{};
    std::vector<QWidget*> m_groups; // the panels' group boxes, which hold the legend

    int m_arrangement = ArrangeHorizontal;
    QPushButton* m_reportButton = nullptr;
    QPushButton* m_saveChartButton = nullptr;
    QPushButton* m_signButton = nullptr;
    QPushButton* m_recordAuditButton = nullptr;
    std::array<bool, kChannelBoxes> m_boxOn{true, false, false, false, false, false, false, false};
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    QString m_statusText;
    std::vector<int> m_drawnLegendRows;
};
