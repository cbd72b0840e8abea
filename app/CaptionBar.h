#pragma once

#include <QFrame>

class QLabel;

// The bar above the views: a small image and the view's caption text. A
// caption longer than the bar is cut with an ellipsis and shown whole in the
// tooltip, so a long caption never makes the window wider.
class CCaptionBar : public QFrame
{
    Q_OBJECT
public:
    explicit CCaptionBar(QWidget* parent = nullptr);
    void SetText(const QString& text);
    void SetImage(const QPixmap& image);
    // The whole caption, however much of it is shown.
    QString Text() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void ShowText();

    QLabel* m_image = nullptr;
    QLabel* m_text = nullptr;
    QString m_full;
};
