/*
 * Builds and runs the export Save dialog. Its type list comes from a translated text. Each type's
 * extension is read out of its "(*.ext)" pattern and used as the default suffix, and the suffix
 * follows the user's choice of type. ChooseExportFile pre-selects the type that matches the
 * proposed name. It returns the chosen path, with lossy characters resolved, or empty on cancel.
 */
#include "dataview/ExportDialog.h"

#include "qtcommon/NativePath.h"
#include "qtcommon/QtText.h"

#include <QFileDialog>
#include <QRegularExpression>

QStringList ExportNameFilters()
{
    // "Name(*.a)|*.a|Other(*.b)|*.b|": the names carry their patterns already.
    const QStringList parts = QText(TextId::BrowserExportFilter).split(u'|', Qt::SkipEmptyParts);
    QStringList filters;
    // The display names sit at even indexes. "A(*.a)|*.a|B(*.b)|*.b|" splits into four parts, and
    // indexes 0 and 2 give "A(*.a)" and "B(*.b)".
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        filters << parts[i];
    }
    return filters;
}

QString FilterSuffix(const QString& nameFilter)
{
    // Only a single "(*.ext)" at the end matches, trailing spaces allowed. "X(*.a *.b)" yields
    // empty.
    static const QRegularExpression pattern(QStringLiteral(R"(\(\*\.([A-Za-z0-9]+)\)\s*$)"));
    const QRegularExpressionMatch match = pattern.match(nameFilter);
    return match.hasMatch() ? match.captured(1) : QString();
}

void ConfigureExportDialog(QFileDialog& dialog)
{
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    const QStringList filters = ExportNameFilters();
    dialog.setNameFilters(filters);
    if (!filters.isEmpty()) {
        dialog.selectNameFilter(filters.front());
        dialog.setDefaultSuffix(FilterSuffix(filters.front()));
    }
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog](const QString& filter) {
                         const QString suffix = FilterSuffix(filter);
                         // A filter without one extension leaves the previous suffix in place.
                         if (!suffix.isEmpty()) {
                             dialog.setDefaultSuffix(suffix);
                         }
                     });
}

QString ChooseExportFile(QWidget* owner, const QString& proposed)
{
    QFileDialog dialog(owner);
    ConfigureExportDialog(dialog);
    // The proposal's own type is the one first selected.
    const QString proposedSuffix = QFileInfo(proposed).suffix();
    for (const QString& filter : dialog.nameFilters()) {
        // The match ignores case, so "out.CSV" selects the filter whose suffix is "csv". When
        // nothing matches, the first filter chosen in ConfigureExportDialog stays.
        if (FilterSuffix(filter).compare(proposedSuffix, Qt::CaseInsensitive) == 0) {
            dialog.selectNameFilter(filter);
            dialog.setDefaultSuffix(FilterSuffix(filter));
            break;
        }
    }
    dialog.selectFile(DisplayPath(proposed));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    // Qt shows a name that is not UTF-8 with U+FFFD and returns it so.
    return ResolveLossyPath(dialog.selectedFiles().front());
}
