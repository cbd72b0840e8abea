/*
 * Shows the live readings and parameters of one instrument: a control row across the top, a
 * display column on the left with a tiled background, the instrument picture and a rendered status
 * panel, and two stacked parameter tables on the right. The view only reads DeviceState; user
 * actions go out as CommandSent and LampUpdateRequested signals and LiveRequests callbacks. The
 * frame drives it through UpdataControl, RefreshDisp, Repaint and FillParamList. LayOut derives
 * m_displayRect from the hidden display marker and the list position, RefreshDisp renders
 * formatted status into m_panel, and paintEvent places that image using PanelRect and the m_panelX
 * it updates while painting.
 */
#include "live/CLQ310View.h"

#include "device/DeviceCommand.h"
#include "device/DeviceState.h"
#include "live/LiveParamList.h"
#include "live/PanelImage.h"
#include "model/TextFormat.h"
#include "model/Texts.h"
#include "qtcommon/EditionFonts.h"
#include "qtcommon/ParamListModel.h"
#include "qtcommon/QtText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QTableView>

namespace {

// The body starts below the control row; the lists start right of the display area.
constexpr int kBodyTop = 40;
// Also the width of the display column: the marker and m_displayRect both take the list's x as
// their width.
constexpr int kListLeft = 330;

} // namespace

CLQ310View::CLQ310View(const DeviceState& state, LiveRequests requests, QWidget* parent)
    : QWidget(parent), m_state(state), m_requests(std::move(requests))
{
    setMinimumSize(200, 100);
    setFont(TemplateFont(font()));
    CreateControlRow();
    // An invisible child that ignores the mouse; it carries the display area's control id as its
    // name, and its y is the display top that LayOut reads.
    m_displayMarker = new QWidget(this);
    m_displayMarker->setObjectName(QString::number(IdDisplayArea));
    m_displayMarker->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_displayMarker->hide();
    m_displayMarker->setGeometry(0, kBodyTop, kListLeft, 100);
    CreateLists();

    // m_panelHeight starts at 0, so the first call builds the image unless PanelHeightFor returns
    // 0; no repaint is asked for here.
    MakePanelImage(m_state.DevType, false);
    // Both tables start out filled with no texts.
    FillParamList(nullptr, *m_settingModel, 0);
    FillParamList(nullptr, *m_recordModel, 0);
    // Runs before UpdataControl so that m_displayRect is set when RefreshDisp computes PanelRect.
    LayOut();
    UpdataControl();
    update();
}

CLQ310View::~CLQ310View() = default;

void CLQ310View::CreateControlRow()
{
    m_row = new QWidget(this);
    auto* row = new QHBoxLayout(m_row);
    row->setContentsMargins(8, 6, 8, 6);
    m_autoRefresh = new QCheckBox(QText(TextId::LiveAutoRefresh), m_row);
    m_autoRefresh->setObjectName(QString::number(IdAutoRefresh));
    m_autoRefresh->setChecked(m_state.EnAutoReadParam);
    connect(m_autoRefresh, &QCheckBox::clicked, this, &CLQ310View::OnAutoRefreshClicked);
    row->addWidget(m_autoRefresh);
    row->addWidget(new QLabel(QText(TextId::LiveIntervalLabel), m_row));

    m_interval = new QComboBox(m_row);
    m_interval->setObjectName(QString::number(IdInterval));
    // Ten entries, one per second from 1 to 10, so an entry's index is its seconds minus 1.
    for (int seconds = 1; seconds <= 10; ++seconds) {
        m_interval->addItem(QString::fromStdString(
            FormatPrintf(std::string(Text(TextId::LiveIntervalItem)).c_str(), seconds)));
    }
    // A stored interval outside 1..10 shows no selection but stays in use.
    const int interval = m_state.ReadParamInterval;
    // A stored 3 selects index 2; a stored 0 or 15 gives -1.
    m_interval->setCurrentIndex(interval >= 1 && interval <= 10 ? interval - 1 : -1);
    // activated comes only from a choice the user makes, so the setCurrentIndex call above sends
    // no request.
    connect(m_interval, &QComboBox::activated, this, &CLQ310View::OnIntervalChanged);
    row->addWidget(m_interval);
    row->addSpacing(12);

    // Parallel to the commands array below: the i-th button sends the i-th command, so both arrays
    // must keep the same order and length.
    const std::pair<int, TextId> buttons[] = {
        {IdRefresh, TextId::LiveRefresh},           {IdSetTime, TextId::LiveSetTime},
        {IdReadParam, TextId::LiveReadParam},       {IdSetParam, TextId::LiveSetParam},
        {IdDataDownload, TextId::LiveDataDownload}, {IdStopRecording, TextId::LiveStopRecording},
    };
    const DeviceCommand commands[] = {DeviceCommand::Refresh,        DeviceCommand::SetTime,
                                      DeviceCommand::ReadParameters, DeviceCommand::SetParameters,
                                      DeviceCommand::DataDownload,   DeviceCommand::StopRecording};
    for (std::size_t i = 0; i < std::size(buttons); ++i) {
        auto* button = new QPushButton(QText(buttons[i].second), m_row);
        button->setObjectName(QString::number(buttons[i].first));
        // The number is worked out once per button and captured by value in the slot.
        const int command = CommandNumber(commands[i]);
        connect(button, &QPushButton::clicked, this,
                [this, command] { emit CommandSent(command); });
        row->addWidget(button);
        m_buttons.push_back(button);
    }
    row->addStretch(1);
}

void CLQ310View::CreateLists()
{
    m_settingModel = new ParamListModel(TextId::HeadSettingParameters, this);
    m_recordModel = new ParamListModel(TextId::HeadRecordParameters, this);
    m_settingList = new QTableView(this);
    m_settingList->setObjectName(QString::number(IdSettingList));
    m_recordList = new QTableView(this);
    m_recordList->setObjectName(QString::number(IdRecordList));
    SetUpParamList(*m_settingList, *m_settingModel);
    SetUpParamList(*m_recordList, *m_recordModel);
    // Both tables begin at the same spot; LayOut keeps this x and top and stacks them.
    m_settingList->move(kListLeft, kBodyTop);
    m_recordList->move(kListLeft, kBodyTop);
}

void CLQ310View::SetConnectedQuery(std::function<bool()> connected)
{
    m_connected = std::move(connected);
}

bool CLQ310View::IsConnected() const
{
    // Stays false until SetConnectedQuery has supplied a callable.
    return m_connected && m_connected();
}

void CLQ310View::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    LayOut();
}

void CLQ310View::LayOut()
{
    // Returns when called before the lists exist; m_row is made before them, so it is always set
    // once this check passes.
    if (m_settingList == nullptr) {
        return;
    }
    const QRect c = rect();
    m_row->setGeometry(0, 0, c.width(), kBodyTop);
    const int x = m_settingList->x();
    const int t = m_settingList->y();
    const int bottom = c.bottom() + 1;
    // The setting table takes two fifths of the height below the row: for a height of 540 the top
    // is 40, h = 500 * 2 / 5 = 200, so the setting table spans 40 to 240 and the record table 240
    // to 540.
    const int h = (bottom - t) * 2 / 5;
    m_settingList->setGeometry(x, t, c.width() - x, h);
    m_recordList->setGeometry(x, t + h, c.width() - x, bottom - t - h);
    const int s = m_displayMarker->y();
    // The marker keeps its top and stretches down to the bottom, with the list's x as its width.
    m_displayMarker->setGeometry(0, s, x, bottom - s);
    // Inclusive corners, so a 540-high view gives (0, 40) to (329, 539): 330 wide and 500 high.
    m_displayRect = QRect(QPoint(0, s), QPoint(x - 1, bottom - 1));
}

void CLQ310View::MakePanelImage(int type, bool repaint)
{
    const int h = PanelHeightFor(type);
    // When the height for the new type is unchanged, the existing image and whatever was rendered
    // into it are kept.
    if (h == m_panelHeight) {
        return;
    }
    m_panelHeight = h;
    m_panel = QImage(kPanelWidth, h, QImage::Format_RGB32);
    // A new image stays black until RefreshDisp renders into it.
    m_panel.fill(Qt::black);
    if (repaint) {
        update();
    }
}

void CLQ310View::UpdataControl()
{
    const bool connected = IsConnected();
    // The interval box depends only on the connection, even while the instrument is unplugged.
    m_interval->setEnabled(connected);
    // Every button talks to the instrument: none while it is unplugged.
    for (QPushButton* button : m_buttons) {
        button->setEnabled(connected && !m_state.Unplugged);
    }
    MakePanelImage(m_state.DevType, true);
    RefreshDisp();
}

QRect CLQ310View::PanelRect() const
{
    // The panel sits m_panelX right of the display's left edge and 30 below its top, so it moves
    // whenever paintEvent changes m_panelX.
    return QRect(m_displayRect.left() + m_panelX, m_displayRect.top() + 30, m_panel.width(),
                 m_panel.height());
}

void CLQ310View::RefreshDisp()
{
    // With no fresh status nothing is rendered and m_panelPending keeps its value, so the panel is
    // not painted before its first render.
    if (m_state.TestCtrl.StatusFresh == 0) {
        return;
    }
    FormatStatus(&m_state.TestCtrl.Status, m_state.DevType, m_status);
    const PanelState panel{m_state.DevType, IsConnected(), m_state.EnAutoReadParam};
    RenderPanel(m_panel, m_status, panel);
    // From here on paintEvent draws the panel.
    m_panelPending = false;
    if (m_state.StatusValid && isVisible()) {
        // Repaints only the panel's rectangle and does so at once; while the status is invalid or
        // the view hidden, the image is still updated and the next paint shows it.
        repaint(PanelRect());
    }
}

void CLQ310View::Repaint()
{
    update();
}

void CLQ310View::FillParamList(ParamList list, const ParamTexts& texts, int model)
{
    // The model is filled from the view's own copy, held in m_paramTexts, which lives as long as
    // the view.
    m_paramTexts = texts;
    FillParamList(&m_paramTexts, list == ParamList::Setting ? *m_settingModel : *m_recordModel,
                  model);
}

void CLQ310View::FillParamList(const ParamTexts* texts, ParamListModel& list, int type)
{
    ::FillParamList(texts, list, type);
}

void CLQ310View::OnAutoRefreshClicked(bool checked)
{
    if (m_requests.setAutoRefresh) {
        m_requests.setAutoRefresh(checked);
    }
    // The lamp signal goes out before the display is rendered again.
    emit LampUpdateRequested();
    RefreshDisp();
}

void CLQ310View::OnIntervalChanged(int index)
{
    if (m_requests.setReadInterval) {
        // Combo indices start at 0, so the first entry asks for 1 second.
        m_requests.setReadInterval(index + 1);
    }
}

void CLQ310View::paintEvent(QPaintEvent* /*event*/)
{
    QPainter p(this);
    const QRect c = rect();
    // The strip above the display, as high as m_displayRect's top, gets the palette's button
    // colour behind the control row.
    p.fillRect(QRect(0, 0, c.width(), m_displayRect.top()), palette().color(QPalette::Button));
    const QRect tiled(m_displayRect.left(), m_displayRect.top(), m_displayRect.width(),
                      c.bottom() + 1 - m_displayRect.top());
    p.save();
    p.setClipRect(tiled);
    // The tile covers the display column down to the widget's bottom, clipped to that column.
    p.drawTiledPixmap(tiled, QPixmap::fromImage(PanelTile()));
    const QImage& picture = InstrumentPicture(m_state.DevType);
    // Truncating toward zero, as the panel's offset has always been found.
    const int b = (m_displayRect.width() - picture.width()) / 2;
    // m_panelX is worked out from its previous value during each paint, so PanelRect reflects the
    // most recent paint.
    m_panelX = PanelXFor(m_displayRect.width(), picture.width(), m_panelX);
    if (b >= 0) {
        p.drawImage(QPoint(m_displayRect.left() + b, m_displayRect.top() - 1), picture);
    }
    p.restore();
    if (!m_panel.isNull() && !m_panelPending) {
        // Readings the instrument has stopped confirming stay readable but
        // dimmed, so nobody takes them for current ones.
        const bool stale = IsConnected() && m_state.SilentSinceUtc != 0;
        // The opacity goes back to 1.0 right after so nothing drawn later is dimmed.
        p.setOpacity(stale ? 0.4 : 1.0);
        p.drawImage(PanelRect().topLeft(), m_panel);
        p.setOpacity(1.0);
    }
}
