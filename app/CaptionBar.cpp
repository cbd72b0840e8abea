/*
 * Draws the caption bar and keeps its text elided to the label's current width. SetText stores the
 * whole caption, and every resize elides it again from that stored copy, so widening the bar
 * brings back text that was cut earlier.
 */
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
    // The label takes the width it is given; its text never asks for more.
    m_text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 3, 6, 3);
    layout->addWidget(m_image);
    layout->addWidget(m_text, 1);
}

void CCaptionBar::SetText(const QString& text)
{
    m_full = text;
    ShowText();
}

void CCaptionBar::SetImage(const QPixmap& image)
{
    m_image->setPixmap(image);
}

QString CCaptionBar::Text() const
{
    return m_full;
}

void CCaptionBar::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    ShowText();
}

void CCaptionBar::ShowText()
{
    // Elided from m_full, never from the shown text. The tooltip carries the whole caption only
    // when something was cut, and is empty otherwise.
    const QString shown =
        m_text->fontMetrics().elidedText(m_full, Qt::ElideRight, m_text->contentsRect().width());
    m_text->setText(shown);
    m_text->setToolTip(shown == m_full ? QString() : m_full);
}
