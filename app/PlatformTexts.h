#pragma once

class QCoreApplication;

// Qt's own texts (message-box buttons, the file dialog, the line edits'
// context menus, the calendar's month names) in the edition's language.
// The English edition needs nothing; the Chinese one loads Qt's Chinese
// catalogue when it is installed and otherwise keeps the English texts.
// Returns whether the edition's texts are in place.
bool InstallPlatformTexts(QCoreApplication& application);

// Qt's file dialogs format dates by the system locale, which it reads from
// the environment once. For the Chinese edition this makes the time category
// Chinese (LC_TIME, or LC_ALL's other categories kept in LANG when LC_ALL was
// set) unless the user's time locale is Chinese already. Call before the
// QApplication is made; the English edition changes nothing.
void PrepareEditionLocale();
