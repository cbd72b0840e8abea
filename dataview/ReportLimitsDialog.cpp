/*
 * Lets the user type low and high report limits per channel. The constructor builds one row of two
 * line edits per channel in the given statistics. It shows the record's own limit as the
 * placeholder text and keeps the edits in m_rows. Limits parses every non-empty box in row order
 * and stops at the first bad one with a visible error. accept closes the dialog only when Limits
 * succeeds.
 */
#include "dataview/ReportLimitsDialog.h"

#include "model/TextFormat.h"
#include "qtcommon/QtText.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <cmath>

namespace {

// The first limit of the kind is used, formatted with the channel's decimals. A channel without
// that limit gets an empty placeholder.
QString LimitText(const ChannelStats& c, LimitKind kind)
{
    for (const LimitStats& limit : c.limits) {
        if (limit.kind == kind) {
            return ToQString(FormatFixed(limit.value, c.decimals));
        }
    }
    return {};
}

} // namespace

ReportLimitsDialog::ReportLimitsDialog(const RunStats& stats, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QText(TextId::DataViewReportLimits));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QText(TextId::StatsColumnChannel), this), 0, 0);
    grid->addWidget(new QLabel(QText(TextId::StatsLimitLow), this), 0, 1);
    grid->addWidget(new QLabel(QText(TextId::StatsLimitHigh), this), 0, 2);
    for (const ChannelStats& c : stats.channels) {
        Row row{c.channel, new QLineEdit(this), new QLineEdit(this)};
        row.low->setPlaceholderText(LimitText(c, LimitKind::Low));
        row.high->setPlaceholderText(LimitText(c, LimitKind::High));
        // Row 0 holds the headings, so rowCount() gives the next free line for each channel.
        const int line = grid->rowCount();
        grid->addWidget(new QLabel(ToQString(c.name + "(" + c.unit + ")"), this), line, 0);
        grid->addWidget(row.low, line, 1);
        grid->addWidget(row.high, line, 2);
        m_rows.push_back(row);
    }
    layout->addLayout(grid);
    auto* note = new QLabel(QText(TextId::DataViewReportLimitsNote), this);
    note->setWordWrap(true);
    layout->addWidget(note);
    m_error = new QLabel(this);
    m_error->setWordWrap(true);
    m_error->setStyleSheet(QStringLiteral("color: #b00000"));
    m_error->hide();
    layout->addWidget(m_error);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &ReportLimitsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ReportLimitsDialog::reject);
    layout->addWidget(buttons);
}

std::optional<std::vector<LimitOverride>> ReportLimitsDialog::Limits()
{
    std::vector<LimitOverride> limits;
    for (const Row& row : m_rows) {
        for (const auto& [box, kind] :
             {std::pair{row.low, LimitKind::Low}, std::pair{row.high, LimitKind::High}}) {
            // An empty box is skipped, so no override is produced and the record's own limit
            // applies.
            const QString text = box->text().trimmed();
            if (text.isEmpty()) {
                continue;
            }
            bool ok = false;
            // Either edition's reader may type a comma for the point.
            const double value =
                QString(text).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
            if (!ok || !std::isfinite(value)) {
                // The first bad box ends the scan: its text goes into the error line and it takes
                // focus, so the user lands on it.
                m_error->setText(QTextArgs(TextId::DataViewReportBadLimit, {text}));
                m_error->show();
                box->setFocus();
                return std::nullopt;
            }
            limits.push_back({row.channel, kind, value});
        }
    }
    // Clears an error left by an earlier failed attempt once every box parses.
    m_error->hide();
    return limits;
}

QLineEdit* ReportLimitsDialog::Box(int channel, LimitKind kind) const
{
    for (const Row& row : m_rows) {
        if (row.channel == channel) {
            // The first row with the channel wins.
            return kind == LimitKind::Low ? row.low : row.high;
        }
    }
    return nullptr;
}

void ReportLimitsDialog::accept()
{
    // The dialog stays open on bad input, with the error already shown by Limits.
    if (Limits()) {
        QDialog::accept();
    }
}
