#include "app/CaptionBar.h"

#include "qtcommon/EditionFonts.h"

#include <QHBoxLayout>
#include <QLabel>

CCaptionBar::CCaptionBar(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("CaptionBar"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::AlternateBase);
    m_image = new QLabel(this);
    m_image->setFixedSize(16, 16);
    m_text = new QLabel(this);
    m_text->setFont(FrameFont(true));
    m_text->setTextFormat(Qt::PlainText);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 3, 6, 3);
    layout->addWidget(m_image);
    layout->addWidget(m_text, 1);
}

void CCaptionBar::SetText(const QString& text)
{
    m_text->setText(text);
}

void CCaptionBar::SetImage(const QPixmap& image)
{
    m_image->setPixmap(image);
}

QString CCaptionBar::Text() const
{
    return m_text->text();
}
