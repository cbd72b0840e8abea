#pragma once

#include <QDialog>
#include <QList>
#include <QSet>
#include <QString>

class QAction;
class QCheckBox;

// A command's name as a list shows it: its menu text without the mnemonic
// (the "&" or a Chinese "(&C)"), the shortcut after a tab and a closing "...".
QString CommandName(const QString& menuText);

// Chooses which commands the Standard toolbar shows: one check box per
// command, in toolbar order. Reset shows them all again.
class ToolbarCustomizeDialog : public QDialog
{
    Q_OBJECT
public:
    ToolbarCustomizeDialog(const QList<QAction*>& commands, const QSet<int>& hidden,
                           QWidget* parent = nullptr);

    // The command ids (each action's data) whose boxes are cleared.
    QSet<int> Hidden() const;

private:
    QList<QCheckBox*> m_boxes;
    QList<int> m_ids;
};
