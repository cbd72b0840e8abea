#pragma once

#include <QString>
#include <QStringList>

class QFileDialog;
class QWidget;

// The export types the Save dialog offers, as Qt name filters ("Excel
// File(*.xlsx)", ...), in the edition's language.
QStringList ExportNameFilters();

// The extension a name filter stands for: "csv" for "CSV File(*.csv)";
// empty when the filter names no single extension.
QString FilterSuffix(const QString& nameFilter);

// Sets up a save dialog for an export: the offered types, and a default
// suffix that follows the selected type, so that a name typed without an
// extension gets the type the user picked. GUI thread only.
void ConfigureExportDialog(QFileDialog& dialog);

// Asks for the export file name, proposing `proposed`; empty when cancelled.
QString ChooseExportFile(QWidget* owner, const QString& proposed);
