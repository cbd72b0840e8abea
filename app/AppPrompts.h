#pragma once

#include "device/DeviceUi.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

class QAction;
class QWidget;

enum class BoxKind
{
    Warning,
    Information,
    Question
};

// Everything the shell asks or tells the user through a modal window. The
// program uses the real boxes and dialogs; tests put in answers of their own.
class AppPrompts
{
public:
    virtual ~AppPrompts() = default;
    // Warning and information boxes have OK; a question has OK and Cancel.
    // True for OK.
    virtual bool Message(QWidget* parent, BoxKind kind, const QString& text);
    // "Download first", "Start the new run anyway" or "Cancel"; closing the
    // box is Cancel.
    virtual NewRunChoice AskNewRun(QWidget* parent, const QString& text);
    // The Select Device dialog: position of the chosen name, nothing on Cancel.
    virtual std::optional<int> SelectDevice(QWidget* parent, const QStringList& names);
    // File dialogs with the program's filters ("Name(*.ext) |*.ext||").
    virtual QString OpenFileName(QWidget* parent, const QString& title, const QString& proposed,
                                 const QString& filter);
    virtual QString SaveFileName(QWidget* parent, const QString& title, const QString& proposed,
                                 const QString& filter, const QString& extension);
    // Why the user acts (Set Parameters, Stop, signing), for the audit trail:
    // the text as typed, empty allowed unless `required`; nothing on Cancel.
    virtual std::optional<QString> AskReason(QWidget* parent, bool required);
    // The toolbar's customisation dialog: the commands to hide, nothing on Cancel.
    virtual std::optional<QSet<int>>
    CustomizeToolbar(QWidget* parent, const QList<QAction*>& commands, const QSet<int>& hidden);
};

// Turns "Record File(*.LQRec) |*.LQRec||" into Qt's "Record File (*.LQRec)".
QString QtFileFilter(const QString& programFilter);
