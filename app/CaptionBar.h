#pragma once

#include <QFrame>

class QLabel;

// The bar above the views: a small image and the view's caption text.
class CCaptionBar : public QFrame
{
    Q_OBJECT
public:
    explicit CCaptionBar(QWidget* parent = nullptr);
    void SetText(const QString& text);
    void SetImage(const QPixmap& image);
    QString Text() const;

private:
    QLabel* m_image = nullptr;
    QLabel* m_text = nullptr;
};
