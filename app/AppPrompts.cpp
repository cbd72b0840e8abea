/*
 * Implements the program's modal prompts over Qt dialogs: message boxes, the new-run choice, the
 * device and toolbar dialogs, a reason for the audit trail, and file dialogs whose paths pass
 * through DisplayPath and ResolveLossyPath and whose filters QtFileFilter converts from the
 * program's bar-separated form.
 */
#include "app/AppPrompts.h"

#include "app/SelectDialog.h"
#include "app/ToolbarCustomizeDialog.h"
#include "qtcommon/NativePath.h"
#include "qtcommon/QtText.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

std::optional<QString> AppPrompts::AskReason(QWidget* parent, bool required)
{
    const QString prompt =
        QText(required ? TextId::AuditReasonRequired : TextId::AuditReasonOptional);
    QString text;
    // When a reason is required the dialog comes back, holding the text typed so far, until
    // something other than white space is entered; Cancel at any round gives nothing.
    do {
        bool ok = false;
        text = QInputDialog::getMultiLineText(parent, QText(TextId::AuditReasonTitle), prompt, text,
                                              &ok);
        if (!ok) {
            return std::nullopt;
        }
    } while (required && text.trimmed().isEmpty());
    return text;
}

bool AppPrompts::Message(QWidget* parent, BoxKind kind, const QString& text)
{
    const QString title = QText(TextId::AppTitle);
    switch (kind) {
    case BoxKind::Warning:
        QMessageBox::warning(parent, title, text, QMessageBox::Ok);
        return true;
    case BoxKind::Information:
        QMessageBox::information(parent, title, text, QMessageBox::Ok);
        return true;
    case BoxKind::Question:
        return QMessageBox::question(parent, title, text, QMessageBox::Ok | QMessageBox::Cancel,
                                     QMessageBox::Ok) == QMessageBox::Ok;
    }
    // Reached only for a kind outside the three listed.
    return false;
}

NewRunChoice AppPrompts::AskNewRun(QWidget* parent, const QString& text)
{
    QMessageBox box(QMessageBox::Warning, QText(TextId::AppTitle), text, QMessageBox::NoButton,
                    parent);
    QPushButton* download =
        box.addButton(QText(TextId::DeviceDownloadFirst), QMessageBox::AcceptRole);
    QPushButton* anyway =
        box.addButton(QText(TextId::DeviceStartNewRunAnyway), QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(QText(TextId::DeviceCancelNewRun), QMessageBox::RejectRole);
    // Download is the default for Enter and Cancel the escape button, so closing the box counts as
    // Cancel; any button other than the two checked also gives Cancel.
    box.setDefaultButton(download);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == download) {
        return NewRunChoice::DownloadFirst;
    }
    return box.clickedButton() == anyway ? NewRunChoice::StartAnyway : NewRunChoice::Cancel;
}

std::optional<int> AppPrompts::SelectDevice(QWidget* parent, const QStringList& names)
{
    CSelectDialog dialog(names, parent);
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    // An accepted dialog with no selection, a negative index, gives nothing just as Cancel does.
    return dialog.SelectedIndex() >= 0 ? std::optional<int>(dialog.SelectedIndex()) : std::nullopt;
}

QString AppPrompts::OpenFileName(QWidget* parent, const QString& title, const QString& proposed,
                                 const QString& filter)
{
    // Qt's dialog shows a name that is not UTF-8 with U+FFFD and returns it so.
    return ResolveLossyPath(
        QFileDialog::getOpenFileName(parent, title, DisplayPath(proposed), QtFileFilter(filter)));
}

QString AppPrompts::SaveFileName(QWidget* parent, const QString& title, const QString& proposed,
                                 const QString& filter, const QString& extension)
{
    const QString shown = DisplayPath(proposed);
    QFileDialog dialog(parent, title, shown, QtFileFilter(filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(extension);
    // A proposed folder opens the dialog there; a proposed file opens its folder with the file
    // name already filled in.
    if (QFileInfo(shown).isDir()) {
        dialog.setDirectory(shown);
    } else {
        dialog.setDirectory(QFileInfo(shown).absolutePath());
        dialog.selectFile(QFileInfo(shown).fileName());
    }
    // Cancel, or acceptance with no file, gives an empty string.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return QString();
    }
    return ResolveLossyPath(dialog.selectedFiles().constFirst());
}

QString QtFileFilter(const QString& programFilter)
{
    const QStringList fields = programFilter.split(u'|');
    QStringList filters;
    // Fields come in name and pattern pairs; for "Record File(*.LQRec) |*.LQRec||" the pair at 0
    // and 1 gives "Record File (*.LQRec)", and the empty pair after it stops the loop.
    for (qsizetype i = 0; i + 1 < fields.size(); i += 2) {
        const QString name = fields[i].trimmed();
        const QString patterns = fields[i + 1].trimmed();
        if (name.isEmpty() || patterns.isEmpty()) {
            break;
        }
        QString shown = name;
        // The program's names already end in "(*.ext)"; Qt reads the last
        // parentheses as the patterns, so the name is cut before them.
        if (const qsizetype open = shown.lastIndexOf(u'('); open > 0 && shown.endsWith(u')')) {
            shown = shown.left(open).trimmed();
        }
        // Semicolons between patterns become spaces, as Qt reads them: "*.a;*.b" becomes "*.a
        // *.b"; the filters are then joined with ";;".
        QString list = patterns;
        list.replace(u';', u' ');
        filters.append(QStringLiteral("%1 (%2)").arg(shown, list));
    }
    return filters.join(QStringLiteral(";;"));
}

std::optional<QSet<int>> AppPrompts::CustomizeToolbar(QWidget* parent,
                                                      const QList<QAction*>& commands,
                                                      const QSet<int>& hidden)
{
    ToolbarCustomizeDialog dialog(commands, hidden, parent);
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    // On OK the result is the dialog's full set of hidden command ids, not a list of changes.
    return dialog.Hidden();
}
