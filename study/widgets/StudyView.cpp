/*
 * The Study view opens logger files into records and lets the user pick a channel, low and high
 * limits, alignment and envelope mode. It shows the chart, a sortable logger table and a summary
 * table. Every change to the figures goes through Recompute, which builds a new Study from
 * m_records and m_options. Recompute hands that study to the chart before releasing the old one,
 * then refills both tables in FillTables. m_filling marks changes made by the code to the channel
 * box and tables, so their signals do not feed back. Labels edited in the table are stored through
 * m_store and applied by a queued recompute; copy, save and print use the current study.
 */
#include "study/widgets/StudyView.h"

#include "qtcommon/NativePath.h"
#include "qtcommon/QtText.h"
#include "report/StudyReport.h"
#include "study/StudyTable.h"
#include "study/widgets/StudyChartWidget.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPdfWriter>
#include <QPixmap>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>
#include <ctime>

namespace {

// Widget column 0 is the colour swatch, so every column of the logger table sits one column to the
// right.
constexpr int kColumnColour = 0;
constexpr int kColumnLabel = 1; // the position, editable

// A cell that sorts by the number it stands for, not by its text.
class NumberItem : public QTableWidgetItem
{
public:
    NumberItem(const QString& text, std::optional<double> number)
        : QTableWidgetItem(text), m_number(number)
    {
    }
    // Two present numbers compare numerically, so "10.0" sorts after "9.5"; one absent sorts
    // first; anything else falls back to comparing text.
    bool operator<(const QTableWidgetItem& other) const override
    {
        // Items that are not NumberItem are compared by text.
        const auto* o = dynamic_cast<const NumberItem*>(&other);
        if (o != nullptr && m_number && o->m_number) {
            return *m_number < *o->m_number;
        }
        if (o != nullptr && m_number.has_value() != o->m_number.has_value()) {
            return !m_number.has_value(); // an absent figure sorts first
        }
        return QTableWidgetItem::operator<(other);
    }

private:
    std::optional<double> m_number;
};

std::optional<double> LimitOf(const QString& text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    // Surrounding spaces are allowed; text that is not a number, infinity and NaN give no limit.
    return ok && std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
}

QPixmap Swatch(int logger)
{
    // A 22×10 pixel white swatch with the logger's colour drawn as a line across its middle.
    QPixmap p(22, 10);
    p.fill(Qt::white);
    QPainter painter(&p);
    painter.setPen(QPen(StudyColour(logger), 2.5)); // solid, as the screen's curves
    painter.drawLine(1, 5, 21, 5);
    return p;
}

} // namespace

StudyView::StudyView(PositionStore store, QWidget* parent)
    : QWidget(parent), m_store(std::move(store))
{
    BuildLayout();
}

StudyView::~StudyView()
{
    // Focus leaving the limit boxes as the window goes must not recompute.
    m_low->blockSignals(true);
    m_high->blockSignals(true);
    // The chart holds a raw pointer into m_study, which is destroyed after this body, so the chart
    // must let go first.
    m_chart->SetStudy(nullptr);
}

void StudyView::BuildLayout()
{
    m_channel = new QComboBox(this);
    m_low = new QLineEdit(this);
    m_high = new QLineEdit(this);
    for (QLineEdit* edit : {m_low, m_high}) {
        edit->setMaximumWidth(80);
        // Leaving the box ends an edit too: only a changed limit recomputes.
        connect(edit, &QLineEdit::editingFinished, this, [this] {
            // Compared with the texts Recompute last used.
            if (m_low->text() != m_appliedLow || m_high->text() != m_appliedHigh) {
                Recompute();
            }
        });
    }
    m_align = new QComboBox(this);
    m_align->addItem(QText(TextId::StudyAlignClock));
    m_align->addItem(QText(TextId::StudyAlignStart));
    m_envelope = new QCheckBox(QText(TextId::StudyEnvelopeMode), this);
    auto* whole = new QPushButton(QText(TextId::StudyWholePeriod), this);
    auto* copy = new QPushButton(QText(TextId::StatsPanelCopy), this);
    auto* save = new QPushButton(QText(TextId::StudySaveReport), this);
    auto* print = new QPushButton(QText(TextId::StudyPrint), this);
    m_note = new QLabel(this);
    m_note->setWordWrap(true);
    m_note->setStyleSheet(QStringLiteral("color: #a00000;"));
    m_note->setVisible(false);

    m_chart = new StudyChartWidget(this);
    m_loggers = new QTableWidget(this);
    m_loggers->setSortingEnabled(true);
    m_loggers->verticalHeader()->setVisible(false);
    m_loggers->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_loggers->setEditTriggers(QAbstractItemView::DoubleClicked |
                               QAbstractItemView::EditKeyPressed);
    m_loggers->setWordWrap(false);
    m_summary = new QTableWidget(this);
    m_summary->verticalHeader()->setVisible(false);
    m_summary->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_summary->horizontalHeader()->setStretchLastSection(true);
    m_summary->setWordWrap(true); // a long position wraps rather than ending in "..."

    auto* controls = new QHBoxLayout;
    controls->addWidget(new QLabel(QText(TextId::StudyChannelLabel), this));
    controls->addWidget(m_channel);
    controls->addWidget(new QLabel(QText(TextId::StudyLowLabel), this));
    controls->addWidget(m_low);
    controls->addWidget(new QLabel(QText(TextId::StudyHighLabel), this));
    controls->addWidget(m_high);
    controls->addWidget(new QLabel(QText(TextId::StudyAlignLabel), this));
    controls->addWidget(m_align);
    controls->addWidget(m_envelope);
    controls->addWidget(whole);
    controls->addStretch();
    controls->addWidget(copy);
    controls->addWidget(save);
    controls->addWidget(print);
    auto* tables = new QSplitter(Qt::Horizontal, this);
    tables->addWidget(m_loggers);
    tables->addWidget(m_summary);
    tables->setStretchFactor(0, 2);
    tables->setStretchFactor(1, 1);
    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(m_chart);
    split->addWidget(tables);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(controls);
    layout->addWidget(m_note);
    layout->addWidget(split, 1);

    // Skipped while Open refills the box or SetChannel sets it, so a programmatic change does not
    // recompute twice.
    connect(m_channel, &QComboBox::currentTextChanged, this, [this](const QString& name) {
        if (!m_filling) {
            SetChannel(name);
        }
    });
    connect(m_align, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Index 1 is the second item added, the run-start alignment.
        m_chart->SetAlign(index == 1 ? StudyAlign::RunStart : StudyAlign::Clock);
    });
    connect(m_envelope, &QCheckBox::toggled, this, [this](bool on) {
        m_chart->SetMode(on ? StudyChartMode::Envelope : StudyChartMode::Overlay);
    });
    connect(whole, &QPushButton::clicked, this, [this] { m_chart->SetWindow(std::nullopt); });
    connect(copy, &QPushButton::clicked, this, &StudyView::CopyTables);
    connect(save, &QPushButton::clicked, this, &StudyView::OnSaveReport);
    connect(print, &QPushButton::clicked, this, &StudyView::OnPrint);
    connect(m_loggers, &QTableWidget::cellChanged, this, &StudyView::OnLoggerEdited);
}

bool StudyView::Open(const QStringList& paths)
{
    std::vector<StudyFile> files;
    for (const QString& path : paths) {
        // Each file goes with its stored label from m_store.load, which is empty when no loader is
        // set.
        files.push_back({NativeFromPath(path),
                         m_store.load ? m_store.load(path).toStdString() : std::string()});
    }
    StudyFiles read = ReadStudyFiles(files);
    // On failure, the records and study already shown stay in place; only m_error changes.
    if (read.Failed()) {
        const QString path = PathFromNative(read.failedPath);
        m_error = QTextArgs(TextId::FileCannotBeOpened, {DisplayPath(path)}) +
                  QStringLiteral(" (") + ToQString(RecordReadReason(read.error)) +
                  QStringLiteral(")");
        return false;
    }
    // Read warnings are kept so that every Recompute shows them again.
    m_warnings.clear();
    for (const std::string& warning : read.warnings) {
        m_warnings << ToQString(warning);
    }
    m_records = std::move(read.records);
    m_paths.clear();
    // m_paths runs parallel to m_records by index; SetLabel uses it to key the stored label.
    for (const StudyRecord& r : m_records) {
        m_paths.push_back(PathFromNative(r.file));
    }
    // The channel signal is ignored while the list is refilled; Recompute then runs once, with the
    // channel now selected.
    m_filling = true;
    m_channel->clear();
    for (const std::string& name : CommonChannels(m_records)) {
        m_channel->addItem(ToQString(name));
    }
    m_filling = false;
    Recompute();
    // It is false also when the files were read but no study could be computed; m_error then holds
    // the outcome's message.
    return m_study != nullptr;
}

void StudyView::SetLabel(int index, const QString& label)
{
    // The index comes from the table's UserRole data and is checked against the records.
    if (index < 0 || static_cast<std::size_t>(index) >= m_records.size()) {
        return;
    }
    m_records[static_cast<std::size_t>(index)].label = label.trimmed().toStdString();
    QString why;
    // A store that cannot keep the label only adds a warning; the label is still used in this
    // study.
    if (m_store.keep &&
        !m_store.keep(m_paths[static_cast<std::size_t>(index)], label.trimmed(), &why)) {
        m_warnings << QTextArgs(TextId::StudyLabelNotKept, {why});
    }
    Recompute();
}

void StudyView::SetLimits(const QString& low, const QString& high)
{
    m_low->setText(low);
    m_high->setText(high);
    Recompute();
}

void StudyView::SetChannel(const QString& name)
{
    if (m_channel->currentText() != name) {
        m_filling = true;
        m_channel->setCurrentText(name);
        m_filling = false;
    }
    Recompute();
}

void StudyView::Recompute()
{
    // Starts from the kept read warnings; limit and compute errors are added afresh on each call.
    QStringList notes = m_warnings;
    m_appliedLow = m_low->text();
    m_appliedHigh = m_high->text();
    m_options.channel = m_channel->currentText().toStdString();
    m_options.low.reset();
    m_options.high.reset();
    // An empty box means no limit. Text that does not parse also leaves the limit absent, but adds
    // a note.
    for (const auto& [edit, limit] :
         {std::pair{m_low, &m_options.low}, std::pair{m_high, &m_options.high}}) {
        if (edit->text().trimmed().isEmpty()) {
            continue;
        }
        *limit = LimitOf(edit->text());
        if (!*limit) {
            notes << QTextArgs(TextId::StudyBadLimit, {edit->text()});
        }
    }
    StudyOutcome outcome = ComputeStudy(m_records, m_options);
    // The old study stays alive until the move below, so the chart never points at a freed study.
    auto next = outcome.study ? std::make_unique<Study>(std::move(*outcome.study)) : nullptr;
    m_chart->SetStudy(next.get()); // before the old study goes
    m_study = std::move(next);
    // With no study the tables are emptied and the window title is left as it was.
    if (!m_study) {
        m_error = ToQString(outcome.Message());
        notes << m_error;
    }
    m_note->setText(notes.join(QLatin1Char('\n')));
    m_note->setVisible(!notes.isEmpty());
    if (m_study) {
        setWindowTitle(QTextArgs(TextId::StudyWindowTitle, {ToQString(StudyHeaderLine(*m_study))}));
    }
    FillTables();
}

void StudyView::FillTables()
{
    m_filling = true;
    // m_filling stops OnLoggerEdited from reacting to cellChanged during the fill. Sorting is off
    // so rows stay where they are set.
    m_loggers->setSortingEnabled(false);
    m_loggers->clear();
    m_summary->clear();
    if (!m_study) {
        m_loggers->setRowCount(0);
        m_summary->setRowCount(0);
        m_filling = false;
        return;
    }
    const Study& s = *m_study;
    const StatsTable table = BuildLoggerTable(s);
    QStringList header{QText(TextId::StudyColumnColour)};
    for (const std::string& h : table.header) {
        header << ToQString(h);
    }
    m_loggers->setColumnCount(static_cast<int>(header.size()));
    m_loggers->setHorizontalHeaderLabels(header);
    m_loggers->setRowCount(static_cast<int>(table.rows.size()));
    // −1 when the study has no hot or no cold spot, so no row matches.
    const int hot = s.summary.hot ? s.summary.hot->logger : -1;
    const int cold = s.summary.cold ? s.summary.cold->logger : -1;
    for (int r = 0; r < static_cast<int>(table.rows.size()); ++r) {
        const LoggerFigures& f = s.loggers[static_cast<std::size_t>(r)];
        // The number behind each figure column, for sorting.
        const std::vector<std::optional<double>> numbers = {
            std::nullopt, std::nullopt, std::nullopt, std::nullopt, f.count,
            f.min,        f.max,        f.mean,       f.sd,         f.mkt};
        // The colour cell sorts by logger index, which restores the study's order.
        auto* colour = new NumberItem({}, r);
        colour->setIcon(Swatch(r));
        colour->setFlags(colour->flags() & ~Qt::ItemIsEditable);
        m_loggers->setItem(r, kColumnColour, colour);
        const auto& row = table.rows[static_cast<std::size_t>(r)];
        for (std::size_t c = 0; c < row.size(); ++c) {
            std::optional<double> number;
            // Next come seconds below low (c == numbers.size()) and above high, where absent
            // counts as −1 and sorts before 0. The last column gets no number and sorts by text.
            if (c < numbers.size()) {
                number = numbers[c];
            } else if (c + 1 < row.size()) {
                number = static_cast<double>(
                    (c == numbers.size() ? f.secondsLow : f.secondsHigh).value_or(-1));
            }
            auto* item = new NumberItem(ToQString(row[c]), number);
            item->setData(Qt::UserRole, r); // the logger, whatever the sort
            // Table column c is widget column c + 1, so only table column 0, the label, stays
            // editable.
            if (static_cast<int>(c) + 1 != kColumnLabel) {
                item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            } else {
                item->setToolTip(QText(TextId::StudyLabelTip));
            }
            // The hot row is tinted red and the cold row blue; a logger that is both gets the hot
            // tint.
            if (r == hot || r == cold) {
                item->setBackground(r == hot ? QColor(255, 224, 220) : QColor(220, 232, 255));
            }
            m_loggers->setItem(r, static_cast<int>(c) + 1, item);
        }
    }
    m_loggers->setSortingEnabled(true);
    m_loggers->resizeColumnsToContents();

    const StatsTable summary = BuildSummaryTable(s);
    m_summary->setColumnCount(2);
    m_summary->setHorizontalHeaderLabels(
        {ToQString(summary.header[0]), ToQString(summary.header[1])});
    m_summary->setRowCount(static_cast<int>(summary.rows.size()));
    for (int r = 0; r < static_cast<int>(summary.rows.size()); ++r) {
        for (int c = 0; c < 2; ++c) {
            m_summary->setItem(
                r, c,
                new QTableWidgetItem(ToQString(
                    summary.rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)])));
        }
    }
    m_summary->resizeColumnToContents(0);
    m_summary->resizeRowsToContents();
    m_filling = false;
}

void StudyView::OnLoggerEdited(int row, int column)
{
    // Ignores changes made during a fill and edits outside the label column.
    if (m_filling || column != kColumnLabel) {
        return;
    }
    const QTableWidgetItem* item = m_loggers->item(row, column);
    if (item != nullptr) {
        // UserRole holds the logger index, which stays right whatever the current sort order.
        const int logger = item->data(Qt::UserRole).toInt();
        const QString text = item->text();
        // Recomputing refills the table; not from inside its own signal.
        QMetaObject::invokeMethod(
            this, [this, logger, text] { SetLabel(logger, text); }, Qt::QueuedConnection);
    }
}

void StudyView::CopyTables() const
{
    if (!m_study) {
        return;
    }
    // A spreadsheet takes the CSV; a text editor the same text.
    const QByteArray csv = QByteArray::fromStdString(StudyCsv(*m_study));
    auto* data = new QMimeData; // the clipboard owns it
    data->setData(QStringLiteral("text/csv"), csv);
    // The same bytes as plain text, for targets that do not take CSV.
    data->setText(QString::fromUtf8(csv));
    QGuiApplication::clipboard()->setMimeData(data);
}

StudyReportRequest StudyView::ReportRequest() const
{
    StudyReportRequest request;
    request.study = m_study.get();
    // Dereferences m_study; PaintReport and SaveReport check it first.
    request.files = StudyReportFiles(*m_study);
    // The report's creation time, in seconds since the epoch.
    request.madeAt = static_cast<std::int64_t>(std::time(nullptr));
    request.paper = DefaultPaper(CurrentEdition(), QLocale::system());
    return request;
}

bool StudyView::PaintReport(QPagedPaintDevice& device) const
{
    // False with no study or when the report could not be painted.
    return m_study && PaintStudyReport(device, ReportRequest()).painted;
}

bool StudyView::SaveReport(const QString& path)
{
    if (!m_study) {
        return false;
    }
    const PdfWriteResult written = WriteStudyReportPdf(FsPathFromPath(path), ReportRequest());
    if (!written.Ok()) {
        // Set for OnSaveReport's message box.
        m_error = QTextArgs(TextId::CliReportFailed, {DisplayPath(path)});
        return false;
    }
    return true;
}

void StudyView::OnSaveReport()
{
    const QString path = QFileDialog::getSaveFileName(this, QText(TextId::StudySaveReport), {},
                                                      QText(TextId::StudyPdfFilter));
    // An empty path means the dialog was cancelled.
    if (!path.isEmpty() && !SaveReport(path)) {
        QMessageBox::warning(this, QText(TextId::AppTitle), m_error);
    }
}

void StudyView::OnPrint()
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted) {
        // The result of painting is not checked here.
        PaintReport(printer);
    }
}
