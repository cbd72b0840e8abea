#pragma once

#include "app/ViewPorts.h"

class CDataView;
struct DataViewHost;

// The frame's second view: the "Data View" page behind the frame's own
// record-page interface, so the frame needs nothing of the browser's insides.
class RecordBrowserPage : public RecordPage
{
    Q_OBJECT
public:
    RecordBrowserPage(DataViewHost host, QWidget* parent = nullptr);

    void SetSession(std::shared_ptr<RecordSession> session) override;
    void RecordChanged() override;
    bool CanExport() const override;
    void Export() override;
    void CopyTrend() override;
    void ShowReport() override;

    CDataView* View() const { return m_view; }

private:
    CDataView* m_view = nullptr;
};
