#pragma once

#include <QWidget>

struct TestRecord;

// The record browser page as the main window drives it. Its window title is
// its status text, shown in the caption bar after the view's name.
class RecordPage : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;
    // The record stays the frame's; the page may keep a pointer to it until
    // the next LoadRecord.
    virtual void LoadRecord(const TestRecord& record) = 0;
    virtual bool CanExport() const { return false; }
    virtual void Export() {}
    virtual void CopyTrend() {}
    virtual void ShowReport() {}

signals:
    // The status text changed; the frame redraws its caption.
    void StatusTextChanged();
};
