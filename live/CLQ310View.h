#pragma once

#include "live/LiveViewPort.h"
#include "model/ParamTexts.h"
#include "model/StatusTexts.h"

#include <QImage>
#include <QRect>
#include <QWidget>
#include <functional>

class ParamListModel;
class QCheckBox;
class QComboBox;
class QPushButton;
class QTableView;
struct DeviceState;

// What the live view asks of the device logic when the user changes the
// control row. A request without a handler is dropped.
struct LiveRequests
{
    std::function<void(bool on)> setAutoRefresh;
    std::function<void(int seconds)> setReadInterval;
};

// The live view: the control row, the reading display and the two parameter
// lists. It owns no device logic and never writes the device state: it reads
// the state, its buttons send the frame's command numbers, its control row
// sends requests, and the frame tells it to refresh through the LiveViewPort
// calls. GUI thread only.
class CLQ310View : public QWidget, public LiveViewPort
{
    Q_OBJECT
public:
    // Control ids, kept as the controls' object names.
    enum ControlId : int
    {
        IdAutoRefresh = 1021,
        IdInterval = 1222,
        IdRefresh = 1121,
        IdSetTime = 1013,
        IdReadParam = 1120,
        IdSetParam = 1012,
        IdDataDownload = 1030,
        IdStopRecording = 1031,
        IdDisplayArea = 1223,
        IdSettingList = 1048,
        IdRecordList = 1003,
    };

    // `state` is the device logic's and must outlive the view.
    explicit CLQ310View(const DeviceState& state, LiveRequests requests = {},
                        QWidget* parent = nullptr);
    ~CLQ310View() override;

    // The main frame's "Connected"; until set the view counts as disconnected.
    void SetConnectedQuery(std::function<bool()> connected);

    // LiveViewPort: commands 32779 and 32783, and the lists.
    void UpdataControl() override;
    void RefreshDisp() override;
    void Repaint() override;
    void FillParamList(ParamList list, const ParamTexts& texts, int model) override;
    void FillParamList(const ParamTexts* texts, ParamListModel& list, int type);

    ParamListModel& SettingList() const { return *m_settingModel; }
    ParamListModel& RecordList() const { return *m_recordModel; }
    QTableView* SettingListView() const { return m_settingList; }
    QTableView* RecordListView() const { return m_recordList; }
    QRect DisplayRect() const { return m_displayRect; }
    int PanelX() const { return m_panelX; }
    int PanelHeight() const { return m_panelHeight; }
    bool PanelPending() const { return m_panelPending; }
    const QImage& PanelImage() const { return m_panel; }
    const StatusTexts& Status() const { return m_status; }

signals:
    // One of the six buttons: 32788, 32785, 32793, 32775, 32776 or 32798.
    void CommandSent(int commandId);
    // Auto Refresh was toggled: the frame runs its lamp update at once.
    void LampUpdateRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void CreateControlRow();
    void CreateLists();
    void LayOut();
    void MakePanelImage(int type, bool repaint);
    void OnAutoRefreshClicked(bool checked);
    void OnIntervalChanged(int index);
    bool IsConnected() const;
    QRect PanelRect() const;

    const DeviceState& m_state;
    LiveRequests m_requests;
    std::function<bool()> m_connected;
    QWidget* m_row = nullptr;
    QCheckBox* m_autoRefresh = nullptr;
    QComboBox* m_interval = nullptr;
    std::vector<QPushButton*> m_buttons;
    QWidget* m_displayMarker = nullptr;
    QTableView* m_settingList = nullptr;
    QTableView* m_recordList = nullptr;
    ParamListModel* m_settingModel = nullptr;
    ParamListModel* m_recordModel = nullptr;
    QRect m_displayRect;
    StatusTexts m_status;
    ParamTexts m_paramTexts;
    QImage m_panel;
    int m_panelHeight = 0;
    int m_panelX = 20;
    bool m_panelPending = true;
};
