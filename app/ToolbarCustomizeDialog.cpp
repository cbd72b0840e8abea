#include "app/ToolbarCustomizeDialog.h"

#include "qtcommon/EditionFonts.h"
#include "qtcommon/QtText.h"

#include <QAction>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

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
        // Menu texts carry mnemonics the check boxes would take as their own.
        QString text = command->text();
        text.remove(u'&');
        auto* box = new QCheckBox(text, this);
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
    for (qsizetype i = 0; i < m_boxes.size(); ++i) {
        if (!m_boxes[i]->isChecked()) {
            hidden.insert(m_ids[i]);
        }
    }
    return hidden;
}
