#include "RecordBrowserPage.h"

#include "CDataView.h"

#include <QVBoxLayout>

CRecordBrowserPage::CRecordBrowserPage(DataViewHost host, QWidget* parent)
    : CRecordPage(parent), m_view(new CDataView(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    m_view->SetHost(std::move(host));
    // The caption bar shows this page's title after the view's name.
    connect(m_view, &CDataView::StatusTextChanged, this, [this](const QString& text) {
        setWindowTitle(text);
        emit StatusTextChanged();
    });
}

void CRecordBrowserPage::LoadRecord(const TestRecord& record)
{
    m_view->LoadRecord(record);
}

bool CRecordBrowserPage::CanExport() const
{
    return m_view->CanExport();
}

void CRecordBrowserPage::Export()
{
    m_view->Export();
}

void CRecordBrowserPage::CopyTrend()
{
    m_view->CopyTrend();
}
