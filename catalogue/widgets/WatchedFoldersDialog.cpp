/*
 * Builds the folder dialog: a hint, the list, and a Close box that also holds a Remove button.
 * Remove only emits the current folder's text. The list changes only when the caller passes a new
 * one to SetFolders.
 */
#include "catalogue/widgets/WatchedFoldersDialog.h"

#include "qtcommon/QtText.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

WatchedFoldersDialog::WatchedFoldersDialog(const QStringList& folders, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QText(TextId::CatFoldersCaption));
    auto* hint = new QLabel(QText(TextId::CatFoldersHint), this);
    hint->setWordWrap(true);
    m_list = new QListWidget(this);
    m_remove = new QPushButton(QText(TextId::CatFoldersRemove), this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->addButton(m_remove, QDialogButtonBox::ActionRole);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_remove, &QPushButton::clicked, this, [this] {
        // With no current item, Remove does nothing.
        if (const QListWidgetItem* item = m_list->currentItem()) {
            emit RemoveRequested(item->text());
        }
    });
    // A row of -1 means no current item, so Remove stays disabled then.
    connect(m_list, &QListWidget::currentRowChanged, this,
            [this](int row) { m_remove->setEnabled(row >= 0); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(hint);
    layout->addWidget(m_list, 1);
    layout->addWidget(buttons);
    resize(520, 320);
    SetFolders(folders);
}

void WatchedFoldersDialog::SetFolders(const QStringList& folders)
{
    m_list->clear();
    m_list->addItems(folders);
    // After each refill Remove stays disabled until the user picks a row.
    m_remove->setEnabled(false);
}
