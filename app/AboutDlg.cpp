/*
 * Builds the About dialog in its constructor: labels for the icon, title, version and build facts,
 * a read-only three-column table of library credits, and an OK button that accepts, all placed in
 * a grid whose column 1 stretches and whose table row takes the extra height.
 */
#include "app/AboutDlg.h"

#include "app/AboutFacts.h"
#include "app/AppIcons.h"
#include "qtcommon/QtText.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QText(TextId::AppAboutCaption));
    auto* icon = new QLabel(this);
    icon->setPixmap(ProgramIcon().pixmap(48, 48));
    // The title is HTML-escaped before it goes into the bold markup, so its characters show as
    // text.
    auto* name =
        new QLabel(QStringLiteral("<b>%1</b>").arg(QText(TextId::AppTitle).toHtmlEscaped()), this);
    auto* version = new QLabel(QText(TextId::AppAboutVersion), this);
    version->setObjectName(QStringLiteral("Version"));
    auto* build =
        new QLabel(QTextArgs(TextId::AppAboutBuild, {ProgramVersion(), BuildDate()}) +
                       QLatin1Char('\n') + QTextArgs(TextId::AppAboutLicence, {ProgramLicence()}),
                   this);
    build->setObjectName(QStringLiteral("Build"));
    build->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Starts with no rows; each credit appends a row of name, version and licence, and headers,
    // editing, selection and the grid are all turned off.
    auto* credits = new QTableWidget(0, 3, this);
    credits->setObjectName(QStringLiteral("Libraries"));
    credits->horizontalHeader()->hide();
    credits->verticalHeader()->hide();
    credits->setEditTriggers(QAbstractItemView::NoEditTriggers);
    credits->setSelectionMode(QAbstractItemView::NoSelection);
    credits->setShowGrid(false);
    for (const LibraryCredit& credit : LibraryCredits()) {
        const int row = credits->rowCount();
        credits->insertRow(row);
        credits->setItem(row, 0, new QTableWidgetItem(credit.name));
        credits->setItem(row, 1, new QTableWidgetItem(credit.version));
        credits->setItem(row, 2, new QTableWidgetItem(credit.licence));
    }
    // Columns are sized to their contents before the last one is set to stretch, so the licence
    // column takes the remaining width.
    credits->resizeColumnsToContents();
    credits->horizontalHeader()->setStretchLastSection(true);
    auto* ok = new QPushButton(QText(TextId::AppAboutOk), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QGridLayout(this);
    // The icon spans rows 0 and 1 of column 0, beside the title and the version.
    layout->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);
    layout->addWidget(name, 0, 1);
    layout->addWidget(version, 1, 1, Qt::AlignTop);
    layout->addWidget(build, 2, 1);
    layout->addWidget(new QLabel(QText(TextId::AppAboutLibraries), this), 3, 1);
    layout->addWidget(credits, 4, 1);
    layout->setColumnStretch(1, 1);
    layout->setRowStretch(4, 1);
    layout->addWidget(ok, 5, 1, Qt::AlignRight);
    layout->setHorizontalSpacing(16);
    setMinimumSize(460, 420);
}
