#pragma once

#include <QWidget>
#include <memory>

class RecordSession;

// The record browser page as the main window drives it. Its window title is
// its status text, shown in the caption bar after the view's name.
class RecordPage : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;
    // The page shows this session from now on and shares it with the frame.
    virtual void SetSession(std::shared_ptr<RecordSession> session) = 0;
    // The session holds another record (opened or downloaded).
    virtual void RecordChanged() = 0;
    virtual bool CanExport() const { return false; }
    virtual void Export() {}
    virtual void CopyTrend() {}
    virtual void ShowReport() {}

signals:
    // The status text changed; the frame redraws its caption.
    void StatusTextChanged();
};
