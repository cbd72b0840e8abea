#pragma once

#include <QDialog>

// The About box: the program icon, "V1.0", the version and build date, the
// licence, the libraries used with their licences, and an OK button.
class CAboutDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
};
