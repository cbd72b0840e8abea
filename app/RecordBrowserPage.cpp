#include "app/RecordBrowserPage.h"

#include "browser/widgets/CDataView.h"

#include <QVBoxLayout>

RecordBrowserPage::RecordBrowserPage(DataViewHost host, QWidget* parent)
    : RecordPage(parent), m_view(new CDataView(this))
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

void RecordBrowserPage::LoadRecord(const TestRecord& record)
{
    m_view->LoadRecord(record);
}

bool RecordBrowserPage::CanExport() const
{
    return m_view->CanExport();
}

void RecordBrowserPage::Export()
{
    m_view->Export();
}

void RecordBrowserPage::CopyTrend()
{
    m_view->CopyTrend();
}

void RecordBrowserPage::ShowReport()
{
    m_view->ShowReport();
}
