#include "app/AboutDlg.h"

#include "app/AppIcons.h"
#include "qtcommon/QtText.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QText(TextId::AppAboutCaption));
    auto* icon = new QLabel(this);
    icon->setPixmap(ProgramIcon().pixmap(48, 48));
    auto* name =
        new QLabel(QStringLiteral("<b>%1</b>").arg(QText(TextId::AppTitle).toHtmlEscaped()), this);
    auto* version = new QLabel(QText(TextId::AppAboutVersion), this);
    version->setObjectName(QStringLiteral("Version"));
    auto* ok = new QPushButton(QText(TextId::AppAboutOk), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QGridLayout(this);
    layout->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);
    layout->addWidget(name, 0, 1);
    layout->addWidget(version, 1, 1, Qt::AlignTop);
    layout->setColumnStretch(1, 1);
    layout->setRowStretch(2, 1);
    layout->addWidget(ok, 3, 1, Qt::AlignRight);
    layout->setHorizontalSpacing(16);
    setMinimumSize(300, 150);
}
