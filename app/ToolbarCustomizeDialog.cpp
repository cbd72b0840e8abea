/*
 * Lets the user choose which toolbar commands show: one checkbox per command, checked unless its
 * id is in hidden, and Hidden reports the ids of the unchecked boxes. Each id is read from the
 * action's data. m_boxes and m_ids are filled together, so the same index pairs a box with its id.
 * Reset checks every box, and nothing counts until the caller reads Hidden.
 */
#include "app/ToolbarCustomizeDialog.h"

#include "qtcommon/EditionFonts.h"
#include "qtcommon/QtText.h"

#include <QAction>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

// Example: "Open...\tCtrl+O" gives "Open": the shortcut after the tab, the '&' marks and a
// trailing ellipsis all go.
QString CommandName(const QString& menuText)
{
    QString name = menuText.left(menuText.indexOf(u'\t'));
    // "连接测试仪(&C)": the whole bracket goes, not just the '&'.
    static const QRegularExpression mnemonicBracket(QStringLiteral("\\(&[^)]\\)"));
    name.remove(mnemonicBracket);
    // Then removes plain mnemonic marks such as "&Open".
    name.remove(u'&');
    if (name.endsWith(QStringLiteral("..."))) {
        name.chop(3);
    }
    return name.trimmed();
}

ToolbarCustomizeDialog::ToolbarCustomizeDialog(const QList<QAction*>& commands,
                                               const QSet<int>& hidden, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QText(TextId::AppCustomizeCaption));
    setFont(TemplateFont(font()));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QText(TextId::AppCustomizeHint), this));
    for (const QAction* command : commands) {
        const int id = command->data().toInt();
        auto* box = new QCheckBox(CommandName(command->text()), this);
        // The object name carries the command id, so each box can be found by its command.
        box->setObjectName(QString::number(id));
        box->setIcon(command->icon());
        box->setChecked(!hidden.contains(id));
        layout->addWidget(box);
        m_boxes << box;
        m_ids << id;
    }
    auto* buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    QPushButton* reset =
        buttons->addButton(QText(TextId::AppCustomizeReset), QDialogButtonBox::ResetRole);
    // Only checks every box; the dialog still has to close with OK before the caller reads the
    // result.
    connect(reset, &QPushButton::clicked, this, [this] {
        for (QCheckBox* box : m_boxes) {
            box->setChecked(true);
        }
    });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

QSet<int> ToolbarCustomizeDialog::Hidden() const
{
    QSet<int> hidden;
    // The same index pairs each box with its id in m_ids.
    for (qsizetype i = 0; i < m_boxes.size(); ++i) {
        if (!m_boxes[i]->isChecked()) {
            hidden.insert(m_ids[i]);
        }
    }
    return hidden;
}
