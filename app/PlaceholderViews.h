#pragma once

#include "DeviceUi.h"
#include "ViewPorts.h"

#include <array>

class QLabel;
struct DeviceState;

// Stand-ins for the live view and the record browser page until those pages
// exist: they show what the frame hands them, nothing more.
class CLivePlaceholder : public QWidget, public LiveViewPort
{
    Q_OBJECT
public:
    explicit CLivePlaceholder(const DeviceState& state, QWidget* parent = nullptr);

    void UpdataControl() override { Rebuild(); }
    void RefreshDisp() override { Rebuild(); }
    void Repaint() override { Rebuild(); }
    void FillParamList(ParamList list, const ParamTexts& texts, int model) override;

private:
    void Rebuild();

    const DeviceState& m_state;
    std::array<QString, 2> m_lists; // setting and record parameters
    QLabel* m_text = nullptr;
};

class CRecordPlaceholder : public CRecordPage
{
    Q_OBJECT
public:
    explicit CRecordPlaceholder(QWidget* parent = nullptr);
    void LoadRecord(const TestRecord& record) override;

private:
    QLabel* m_text = nullptr;
};
