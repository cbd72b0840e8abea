// The page's controls, placed as in the form's template.
#include "browser/qt/RecordListModel.h"
#include "chart/widgets/CTrendWave.h"
#include "dataview/CDataView.h"
#include "dataview/FormUnits.h"
#include "dataview/ListColumnFit.h"
#include "qtcommon/EditionFonts.h"
#include "qtcommon/ParamListModel.h"
#include "qtcommon/QtText.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>

// The legend frame paints its rows through the page, which knows the model.
class DataViewLegendFrame : public QFrame
{
public:
    // Holds a reference to the page, which creates the frame as its own child and so outlives it.
    DataViewLegendFrame(CDataView& view, QWidget* parent) : QFrame(parent), m_view(view) {}

protected:
    void paintEvent(QPaintEvent* event) override
    {
        // The frame's border is drawn first, so the legend rows paint over its inside.
        QFrame::paintEvent(event);
        QPainter painter(this);
        m_view.PaintLegend(painter);
    }

private:
    CDataView& m_view;
};

namespace {

QString Id(int id)
{
    return QString::number(id);
}

template <typename W> W* Place(W* widget, int id, const QRect& rect)
{
    // An id of 0 leaves the object name unset; any other id becomes the object name in decimal,
    // e.g. 1012 gives "1012".
    if (id != 0) {
        widget->setObjectName(Id(id));
    }
    widget->setGeometry(rect);
    return widget;
}

QLabel* Label(QWidget* parent, TextId text, const QRect& rect)
{
    auto* label = new QLabel(QText(text), parent);
    label->setGeometry(rect);
    return label;
}

// "&&" in a template text is a literal ampersand; Qt buttons read "&&" alike,
// group box titles too.
void SetUpList(QTableView& list, const QFont& font)
{
    list.setFont(font);
    list.setFrameShadow(QFrame::Sunken);
    list.setShowGrid(true);
    // Clicks select whole rows, one at a time, and cells never open for editing.
    list.setSelectionBehavior(QAbstractItemView::SelectRows);
    list.setSelectionMode(QAbstractItemView::SingleSelection);
    list.setEditTriggers(QAbstractItemView::NoEditTriggers);
    list.setWordWrap(false);
    list.setCornerButtonEnabled(false);
    // Tab moves on to the next control; the arrow keys move inside the list.
    list.setTabKeyNavigation(false);
    list.verticalHeader()->hide();
    // Fixed rows: the view never measures the 32 000 rows of a full record.
    list.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Each row is the font's height plus 4 pixels, e.g. 18 for a 14-pixel line.
    list.verticalHeader()->setDefaultSectionSize(QFontMetrics(font).height() + 4);
    list.horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The last column does not stretch to the list's width by itself.
    list.horizontalHeader()->setStretchLastSection(false);
    list.horizontalHeader()->setHighlightSections(false);
}

} // namespace

void CDataView::CreateBrowsePanel()
{
    auto* group = Place(new QGroupBox(QText(TextId::BrowserBrowseGroup), this), IdBrowseGroup,
                        DuRect(3, 4, 93, 293));
    // Lowered below the controls placed over it, so the group box never covers them.
    group->lower();
    m_groups.push_back(group);

    m_browseModes = new QButtonGroup(this);
    // Each radio's form id doubles as its id in the button group, so idClicked reports which mode
    // was chosen; All is checked at the start.
    const auto radio = [this](TextId text, int id, const QRect& rect) {
        auto* button = Place(new QRadioButton(QText(text), this), id, rect);
        m_browseModes->addButton(button, id);
        return button;
    };
    radio(TextId::BrowserRadioAll, IdAll, DuRect(7, 17, 33, 10))->setChecked(true);
    radio(TextId::BrowserRadioForward, IdForwardDays, DuRect(7, 33, 37, 10));
    radio(TextId::BrowserRadioForward, IdForwardMonths, DuRect(7, 50, 37, 10));
    radio(TextId::BrowserRadioFrom, IdFrom, DuRect(7, 67, 28, 10));

    // Number box and up-down control in one: the arrows add or take one and
    // the value stays within its range.
    m_daysBack = Place(new QSpinBox(this), IdDaysBack, DuRect(44, 32, 26, 12));
    // Days run 1 to 300 and months 1 to 30, both starting at 1.
    m_daysBack->setRange(1, 300);
    m_daysBack->setValue(1);
    Label(this, TextId::BrowserLabelDays, DuRect(72, 33, 22, 10));
    m_monthsBack = Place(new QSpinBox(this), IdMonthsBack, DuRect(44, 49, 26, 12));
    m_monthsBack->setRange(1, 30);
    m_monthsBack->setValue(1);
    Label(this, TextId::BrowserLabelMonths, DuRect(72, 50, 24, 10));

    // The range starts as yesterday through today, taken from Now() in local time.
    const QDate today = QDateTime::fromSecsSinceEpoch(Now()).date();
    m_rangeStart =
        Place(new QDateEdit(today.addDays(-1), this), IdRangeStart, DuRect(36, 66, 56, 12));
    Label(this, TextId::BrowserLabelTo, DuRect(16, 82, 16, 10));
    m_rangeEnd = Place(new QDateEdit(today, this), IdRangeEnd, DuRect(36, 81, 56, 12));
    // Both pickers open a calendar and show year, month and day with fixed digits.
    for (QDateEdit* picker : {m_rangeStart, m_rangeEnd}) {
        picker->setCalendarPopup(true);
        picker->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }

    m_browseButton = Place(new QPushButton(QText(TextId::BrowserBrowseButton), this), IdBrowse,
                           DuRect(16, 99, 67, 17));

    // Any mode click re-runs the enabling of the mode controls; the Browse button runs the browse.
    connect(m_browseModes, &QButtonGroup::idClicked, this, [this] { ApplyRadioEnabling(); });
    connect(m_browseButton, &QPushButton::clicked, this, &CDataView::Browse);
}

void CDataView::CreateListTrendPanel()
{
    auto* group = Place(new QGroupBox(QText(TextId::BrowserListTrendGroup), this), IdListTrendGroup,
                        DuRect(3, 121, 93, 176));
    group->lower();
    m_horizontal = Place(new QRadioButton(QText(TextId::BrowserHorizontal), this), IdHorizontal,
                         DuRect(7, 134, 50, 10));
    m_vertical = Place(new QRadioButton(QText(TextId::BrowserVertical), this), IdVertical,
                       DuRect(7, 151, 50, 10));
    auto* arrangement = new QButtonGroup(this);
    // The buttons' ids are the DataViewArrangement values that LayoutRects tests.
    arrangement->addButton(m_horizontal, ArrangeHorizontal);
    arrangement->addButton(m_vertical, ArrangeVertical);
    m_horizontal->setChecked(true);
    m_showList = Place(new QCheckBox(QText(TextId::BrowserShowList), this), IdShowList,
                       DuRect(58, 134, 37, 10));
    m_showTrend = Place(new QCheckBox(QText(TextId::BrowserShowTrend), this), IdShowTrend,
                        DuRect(58, 151, 37, 10));
    m_showList->setChecked(true);
    m_showTrend->setChecked(true);

    auto* trend = new QGroupBox(QText(TextId::BrowserTrendGroup), this);
    trend->setGeometry(DuRect(3, 164, 93, 133));
    trend->lower();
    m_groups.push_back(trend);
    Label(this, TextId::BrowserXAxisLabel, DuRect(7, 178, 29, 10));
    Label(this, TextId::BrowserYAxisLabel, DuRect(7, 195, 29, 10));
    m_xZoom = Place(new QComboBox(this), IdXZoom, DuRect(36, 177, 56, 13));
    // The entries' order is the index order the zoom handlers and SyncZoomLists read, with the
    // restore entry selected first; SetZoomEntry may add a custom entry after the last one.
    for (TextId entry : {TextId::BrowserXZoomOut10, TextId::BrowserXZoomOut5,
                         TextId::BrowserXZoomOut2, TextId::BrowserZoomRestore,
                         TextId::BrowserZoomIn2, TextId::BrowserZoomIn5, TextId::BrowserZoomIn10}) {
        m_xZoom->addItem(QText(entry));
    }
    m_xZoom->setCurrentIndex(kXZoomRestore);
    m_yZoom = Place(new QComboBox(this), IdYZoom, DuRect(36, 194, 56, 13));
    for (TextId entry : {TextId::BrowserZoomRestore, TextId::BrowserZoomIn1_2,
                         TextId::BrowserZoomIn1_5, TextId::BrowserZoomIn2, TextId::BrowserZoomIn4,
                         TextId::BrowserZoomIn8, TextId::BrowserZoomIn16}) {
        m_yZoom->addItem(QText(entry));
    }
    m_yZoom->setCurrentIndex(kYZoomRestore);
    m_nodeTag = Place(new QCheckBox(QText(TextId::BrowserNodeTag), this), IdNodeTag,
                      DuRect(8, 210, 60, 12));

    connect(arrangement, &QButtonGroup::idClicked, this, [this] { OnArrangementClicked(); });
    connect(m_showList, &QCheckBox::clicked, this, [this] { OnShowClicked(); });
    connect(m_showTrend, &QCheckBox::clicked, this, [this] { OnShowClicked(); });
    // Both zoom lists report index changes, so a change made in code also reaches the handlers
    // unless signals are blocked, as SetZoomEntry does.
    connect(m_xZoom, &QComboBox::currentIndexChanged, this, &CDataView::OnXZoom);
    connect(m_yZoom, &QComboBox::currentIndexChanged, this, &CDataView::OnYZoom);
    connect(m_nodeTag, &QCheckBox::clicked, this, [this] { OnNodeTagClicked(); });
}

void CDataView::CreateLegendPanel()
{
    m_legend = Place(new DataViewLegendFrame(*this, this), IdLegend, DuRect(4, 224, 91, 48));
    m_legend->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_legend->setFont(CellFont(EditionFace(), 14));
    // Boxes stack 10 dialog units apart from y 225, one per legend row. They start hidden and are
    // raised above the legend frame created just before.
    for (int k = 0; k < kChannelBoxes; ++k) {
        // The box stands in its legend row; the row's name is painted beside it.
        auto* box =
            Place(new QCheckBox(this), IdFirstChannelBox + k, DuRect(6, 225 + 10 * k, 8, 10));
        // Each box starts from the page's remembered on/off state.
        box->setChecked(m_boxOn[static_cast<std::size_t>(k)]);
        box->hide();
        box->raise();
        // The last box never shows: no model has eight channels.
        if (k + 1 < kChannelBoxes) {
            connect(box, &QCheckBox::clicked, this, [this] { ApplyChannelBoxes(); });
        }
        m_channelBoxes[static_cast<std::size_t>(k)] = box;
    }
}

void CDataView::CreateListsAndChart()
{
    m_anchor = Place(new QWidget(this), IdAnchor, DuRect(96, 7, 199, 165));
    m_anchor->hide();

    m_dataList = Place(new QTableView(this), IdDataList, DuRect(97, 121, 190, 55));
    m_dataModel = new RecordListModel(this);
    m_dataList->setModel(m_dataModel);
    SetUpDataList();
    // On the list, not its viewport, so scrolling never carries it away.
    m_emptyListNote = new QLabel(m_dataList);
    // The note is centred, wraps its text, and lets mouse clicks through to the list beneath it.
    m_emptyListNote->setAlignment(Qt::AlignCenter);
    m_emptyListNote->setWordWrap(true);
    m_emptyListNote->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_emptyListNote->hide();
    // Events of the list's viewport go to the page's eventFilter.
    m_dataList->viewport()->installEventFilter(this);
    m_paramList = Place(new QTableView(this), IdParamList, DuRect(98, 179, 189, 77));
    m_paramModel = new ParamListModel(this);
    m_paramList->setModel(m_paramModel);
    SetUpParamList();
    // Placed last, so the chart stands above the lists where their rectangles overlap.
    m_chart = Place(new CTrendWave(this), IdChart, DuRect(285, 7, 111, 316));
}

void CDataView::SetUpDataList()
{
    SetUpList(*m_dataList, CellFont(EditionFace(), 14));
    QHeaderView* header = m_dataList->horizontalHeader();
    // Header clicks go to OnHeaderClicked; single and double clicks pass the clicked cell's view
    // row, not its table row.
    header->setSectionsClickable(true);
    connect(header, &QHeaderView::sectionClicked, this, &CDataView::OnHeaderClicked);
    connect(m_dataList, &QTableView::doubleClicked, this,
            [this](const QModelIndex& index) { OnDataListDoubleClicked(index.row()); });
    connect(m_dataList, &QTableView::clicked, this,
            [this](const QModelIndex& index) { OnDataListClicked(index.row()); });
    // The data list's spare width goes evenly to all columns; whenever its wanted width changes,
    // the page lays out the lists and chart again.
    m_dataFit = new ListColumnFit(*m_dataList, ListColumnFit::Spread::Even);
    connect(m_dataFit, &ListColumnFit::WantedWidthChanged, this, [this] { PlaceListsAndChart(); });
}

void CDataView::SetUpParamList()
{
    SetUpList(*m_paramList, CellFont(EditionFace(), 14));
    // The names keep their column; the contents take the rest of the list.
    m_paramFit = new ListColumnFit(*m_paramList, ListColumnFit::Spread::LastColumn);
    // The parameter list lays out again the same way when its wanted width changes.
    connect(m_paramFit, &ListColumnFit::WantedWidthChanged, this, [this] { PlaceListsAndChart(); });
}
