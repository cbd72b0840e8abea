/*
 * Builds a device-picking dialog: a labelled, read-only combo box of the given names with the last
 * one preselected, and OK and Cancel buttons. accept stores the combo's current index before
 * closing, so SelectedIndex reports the choice only after OK.
 */
#include "app/SelectDialog.h"

#include "qtcommon/EditionFonts.h"
#include "qtcommon/QtText.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CSelectDialog::CSelectDialog(const QStringList& names, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QText(TextId::AppSelectCaption));
    setFont(TemplateFont(font()));
    m_list = new QComboBox(this);
    m_list->setObjectName(QStringLiteral("DeviceList"));
    m_list->setEditable(false);
    m_list->addItems(names);
    // With no names this sets index -1, so OK would report -1, the same as Cancel.
    m_list->setCurrentIndex(static_cast<int>(names.size()) - 1);
    m_list->setMinimumWidth(260);
    m_list->setSizeAdjustPolicy(QComboBox::AdjustToContents); // serial number and path in full

    auto* label = new QLabel(QText(TextId::AppSelectLabel), this);
    // As buddy, the label's mnemonic moves focus to the list.
    label->setBuddy(m_list);
    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(m_list, 1);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QText(TextId::AppSelectOk), QDialogButtonBox::AcceptRole);
    buttons->addButton(QText(TextId::AppSelectCancel), QDialogButtonBox::RejectRole);
    // Makes Enter press OK.
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);
}

void CSelectDialog::accept()
{
    // Taken only here, so a dialog closed by Cancel keeps -1.
    m_selected = m_list->currentIndex();
    QDialog::accept();
}
