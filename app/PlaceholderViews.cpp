#include "PlaceholderViews.h"

#include "DeviceModel.h"
#include "QtText.h"
#include "TestRecord.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

QLabel* CentredLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* layout = new QVBoxLayout(parent);
    layout->addWidget(label);
    return label;
}

} // namespace

CLivePlaceholder::CLivePlaceholder(QWidget* parent) : QWidget(parent)
{
    m_text = CentredLabel(QText(TextId::AppLivePlaceholder), this);
    m_text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont mono(QStringLiteral("DejaVu Sans Mono"));
    mono.setStyleHint(QFont::Monospace);
    m_text->setFont(mono);
}

void CLivePlaceholder::SetInfo(const QString& text)
{
    m_text->setText(text.isEmpty() ? QText(TextId::AppLivePlaceholder) : text);
}

CRecordPlaceholder::CRecordPlaceholder(QWidget* parent) : CRecordPage(parent)
{
    m_text = CentredLabel(QText(TextId::AppRecordPlaceholder), this);
}

void CRecordPlaceholder::LoadRecord(const TestRecord& record)
{
    const std::string_view prefix = ModelPrefix(record.DeviceType);
    m_text->setText(QTextArgs(TextId::AppRecordSummary,
                              {QString::fromUtf8(prefix.data(), static_cast<qsizetype>(prefix.size())),
                               QString::number(record.SampleCount())}));
}
