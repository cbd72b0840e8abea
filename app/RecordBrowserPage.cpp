#include "app/RecordBrowserPage.h"

#include "dataview/CDataView.h"

#include <QScrollArea>
#include <QVBoxLayout>

RecordBrowserPage::RecordBrowserPage(DataViewHost host, QWidget* parent)
    : RecordPage(parent), m_view(new CDataView(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // A window smaller than the page's least size scrolls the page instead of
    // cutting it, and the page never holds the window larger than the screen.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("DataViewScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(m_view);
    layout->addWidget(scroll);
    m_view->SetHost(std::move(host));
    // The caption bar shows this page's title after the view's name.
    connect(m_view, &CDataView::StatusTextChanged, this, [this](const QString& text) {
        setWindowTitle(text);
        emit StatusTextChanged();
    });
}

void RecordBrowserPage::SetSession(std::shared_ptr<RecordSession> session)
{
    m_view->SetSession(std::move(session));
}

void RecordBrowserPage::RecordChanged()
{
    m_view->RecordChanged();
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
