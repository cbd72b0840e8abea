#pragma once

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWidget>
#include <string>
#include <vector>

// The texts of the visible labels, buttons and group boxes under `root`
// whose drawn text is wider than the room the widget gives it: what a user
// would see cut off. Each entry reads "text (needed > room)".
inline std::vector<std::string> ClippedTexts(const QWidget& root)
{
    std::vector<std::string> clipped;
    const auto shown = [](QString text) {
        // A mnemonic's "&" is not drawn; "&&" draws one.
        text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
        text.remove(QLatin1Char('&'));
        text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
        return text;
    };
    const auto check = [&](const QWidget* widget, const QString& text, int room) {
        if (text.isEmpty() || !widget->isVisibleTo(&root)) {
            return;
        }
        const int needed = widget->fontMetrics().horizontalAdvance(shown(text));
        if (needed > room) {
            clipped.push_back(QStringLiteral("%1 (%2 > %3)")
                                  .arg(shown(text))
                                  .arg(needed)
                                  .arg(room)
                                  .toStdString());
        }
    };
    for (const QLabel* label : root.findChildren<QLabel*>()) {
        if (!label->wordWrap() && label->pixmap().isNull()) {
            check(label, label->text(), label->contentsRect().width() - 2 * label->margin());
        }
    }
    for (const QAbstractButton* button : root.findChildren<QAbstractButton*>()) {
        QStyleOptionButton option;
        option.initFrom(button);
        QStyle::SubElement contents = QStyle::SE_PushButtonContents;
        if (qobject_cast<const QCheckBox*>(button) != nullptr) {
            contents = QStyle::SE_CheckBoxContents;
        } else if (qobject_cast<const QRadioButton*>(button) != nullptr) {
            contents = QStyle::SE_RadioButtonContents;
        } else if (qobject_cast<const QPushButton*>(button) == nullptr) {
            continue; // tool buttons show icons
        }
        const QRect room = button->style()->subElementRect(contents, &option, button);
        check(button, button->text(), room.width());
    }
    for (const QGroupBox* group : root.findChildren<QGroupBox*>()) {
        check(group, group->title(), group->width());
    }
    return clipped;
}
