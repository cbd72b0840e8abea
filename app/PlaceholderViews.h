#pragma once

#include "ViewPorts.h"

class QLabel;

// Stand-ins for the live view and the record browser page until those pages
// exist: they show what the frame hands them, nothing more.
class CLivePlaceholder : public QWidget
{
    Q_OBJECT
public:
    explicit CLivePlaceholder(QWidget* parent = nullptr);
    void SetInfo(const QString& text);

private:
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
