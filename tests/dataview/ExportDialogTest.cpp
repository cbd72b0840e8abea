/*
 * Tests the export dialog helpers: the three name filters in each edition, how FilterSuffix takes
 * the extension out of a filter, and how ConfigureExportDialog keeps the QFileDialog's default
 * suffix in step with the file type chosen in its combo box.
 */
#include "dataview/ExportDialog.h"

#include "model/Texts.h"
#include "tests/common/ScopedEnvironment.h"

#include <QComboBox>
#include <QFileDialog>
#include <gtest/gtest.h>

namespace {

// The program's one QApplication is registered in DataViewTest.cpp.

TEST(ExportDialogTest, OffersEveryTypeInBothEditions)
{
    EXPECT_EQ(ExportNameFilters(),
              (QStringList{QStringLiteral("Excel File(*.xlsx)"), QStringLiteral("Text File(*.txt)"),
                           QStringLiteral("CSV File(*.csv)")}));
    // In Chinese only the count and the CSV entry's suffix are checked, so the translated labels
    // need not be spelled out here.
    ScopedEdition chinese(Edition::Chinese);
    const QStringList filters = ExportNameFilters();
    ASSERT_EQ(filters.size(), 3);
    EXPECT_EQ(FilterSuffix(filters[2]), QStringLiteral("csv"));
}

TEST(ExportDialogTest, FilterSuffixes)
{
    // A filter with one pattern gives that pattern's extension, even with a space before the
    // parenthesis. "*" or two patterns give an empty suffix.
    const struct
    {
        const char* filter;
        const char* suffix;
    } cases[] = {{"Excel File(*.xlsx)", "xlsx"},
                 {"文本文件(*.txt)", "txt"},
                 {"CSV File (*.csv)", "csv"},
                 {"All(*)", ""},
                 {"Two(*.a *.b)", ""}};
    for (const auto& c : cases) {
        EXPECT_EQ(FilterSuffix(QString::fromUtf8(c.filter)), QString::fromUtf8(c.suffix))
            << c.filter;
    }
}

// A name typed without an extension takes the type the user picked, not
// always the workbook's.
TEST(ExportDialogTest, TheDefaultSuffixFollowsTheChosenType)
{
    QFileDialog dialog;
    // Only Qt's own dialog has the child combo box named "fileTypeCombo" that the test drives.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    ConfigureExportDialog(dialog);
    EXPECT_EQ(dialog.defaultSuffix(), QStringLiteral("xlsx"));
    auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    ASSERT_NE(types, nullptr);
    ASSERT_EQ(types->count(), 3);
    // The order ends back at entry 0, so switching back to the workbook type is checked as well.
    for (const auto& [index, suffix] : {std::pair{1, "txt"}, {2, "csv"}, {0, "xlsx"}}) {
        types->setCurrentIndex(index);
        // What a click on the entry sends.
        emit types->activated(index);
        emit types->textActivated(types->itemText(index));
        EXPECT_EQ(dialog.defaultSuffix(), QLatin1String(suffix));
    }
}

} // namespace
