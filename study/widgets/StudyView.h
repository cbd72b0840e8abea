#pragma once

#include "study/Study.h"
#include "study/StudyFiles.h"

#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPagedPaintDevice;
class QTableWidget;
class StudyChartWidget;
struct StudyReportRequest;

// Where the Study view finds and keeps the positions users give loggers
// (the record library). Either may be empty: then nothing is kept.
struct PositionStore
{
    std::function<QString(const QString& path)> load; // empty for none
    // False with the cause in `error` when the position could not be kept.
    std::function<bool(const QString& path, const QString& label, QString* error)> keep;
};

// The "Study" window: several records compared over one period on one
// channel. The overlay (or envelope) chart with the study's limits, the
// per-logger table (sortable, hot and cold spots marked, the position
// editable) and the summary; the channel, limits, time axis and mode are
// chosen above them, and the report is saved or printed from here.
// GUI thread only.
class StudyView : public QWidget
{
    Q_OBJECT
public:
    explicit StudyView(PositionStore store, QWidget* parent = nullptr);
    ~StudyView() override;

    // Reads the files (native paths as PathFromNative makes them) and shows
    // their study. False when none can be shown; ErrorText() says why.
    bool Open(const QStringList& paths);
    QString ErrorText() const { return m_error; }
    // Duplicates and truncated files, one line each.
    QStringList Warnings() const { return m_warnings; }

    // Null while no study is shown.
    const Study* CurrentStudy() const { return m_study.get(); }
    // Gives logger `index` (in the study's order) a position, keeps it in
    // the store and recomputes.
    void SetLabel(int index, const QString& label);
    void SetLimits(const QString& low, const QString& high);
    void SetChannel(const QString& name);

    StudyChartWidget* Chart() const { return m_chart; }
    QTableWidget* LoggerTable() const { return m_loggers; }
    QTableWidget* SummaryTable() const { return m_summary; }
    QCheckBox* EnvelopeBox() const { return m_envelope; }
    QComboBox* AlignBox() const { return m_align; }

    // The tables as CSV on the clipboard.
    void CopyTables() const;
    // The study report on `device` (a printer or a PDF writer).
    bool PaintReport(QPagedPaintDevice& device) const;
    // Writes the report as a PDF; false after saying why in ErrorText().
    bool SaveReport(const QString& path);

private:
    StudyReportRequest ReportRequest() const;
    void BuildLayout();
    void Recompute();
    void FillTables();
    void OnLoggerEdited(int row, int column);
    void OnSaveReport();
    void OnPrint();

    PositionStore m_store;
    std::vector<StudyRecord> m_records;
    std::vector<QString> m_paths; // per record, as given
    std::unique_ptr<Study> m_study;
    StudyOptions m_options;
    QString m_error;
    QString m_appliedLow; // the limit boxes' texts the study was computed with
    QString m_appliedHigh;
    QStringList m_warnings;
    bool m_filling = false; // the tables are being filled: no edits to take

    QComboBox* m_channel = nullptr;
    QLineEdit* m_low = nullptr;
    QLineEdit* m_high = nullptr;
    QComboBox* m_align = nullptr;
    QCheckBox* m_envelope = nullptr;
    QLabel* m_note = nullptr;
    StudyChartWidget* m_chart = nullptr;
    QTableWidget* m_loggers = nullptr;
    QTableWidget* m_summary = nullptr;
};
