#pragma once

class QCoreApplication;

// Qt's own texts (message-box buttons, the file dialog, the line edits'
// context menus, the calendar's month names) in the edition's language.
// The English edition needs nothing; the Chinese one loads Qt's Chinese
// catalogue when it is installed and otherwise keeps the English texts.
// Returns whether the edition's texts are in place.
bool InstallPlatformTexts(QCoreApplication& application);
