/*
 * Writes a report into a PDF that streams through an AtomicFile into a temporary beside the
 * target, which replaces the target only when painting ran to the end and every write succeeded.
 * WritePdf owns the file, the device adapter and the PDF writer. The caller's paint function draws
 * the pages. The outcome is then judged in order: a painting that never started or was cancelled
 * discards the temporary, then a write error or a failed commit is recorded. WriteReportPdf is
 * WritePdf with the run report's painter.
 */
#include "report/ReportPdf.h"

#include "catalogue/RecordScan.h"
#include "diag/Log.h"

#include <QCryptographicHash>
#include <QFile>
#include <QIODevice>
#include <QPdfWriter>

namespace {

// A write-only QIODevice over an AtomicFile, so QPdfWriter streams into the
// temporary beside the target instead of holding the document in memory.
class AtomicFileDevice final : public QIODevice
{
public:
    explicit AtomicFileDevice(AtomicFile& file) : m_file(file) {}
    // Reports itself as sequential, because it can only append to the file and offers no seeking.
    bool isSequential() const override { return true; }

protected:
    // Write-only: any read attempt fails.
    qint64 readData(char*, qint64) override { return -1; }
    // Returning -1 when AtomicFile refuses the bytes lets QIODevice and the PDF writer see the
    // failure; the same error is also read back from file.Error() after painting.
    qint64 writeData(const char* data, qint64 size) override
    {
        return m_file.Write(data, static_cast<std::size_t>(size)) ? size : -1;
    }

private:
    AtomicFile& m_file;
};

void LogFailure(const std::string& what, WriteError error)
{
    if (diag::Enabled()) {
        diag::Write(diag::Level::Error, "report",
                    what + ": " + std::string(WriteErrorReason(error)));
    }
}

} // namespace

std::string FileSha256(const std::filesystem::path& path)
{
    // The catalogue's own hash, so a report and a tamper check always agree.
    return Sha256OfFile(path);
}

PdfWriteResult WritePdf(const std::filesystem::path& target, const QString& title,
                        const std::function<ReportResult(QPagedPaintDevice&)>& paint)
{
    PdfWriteResult result;
    // The temporary is opened at once; if that fails nothing was created and the paint function is
    // never called.
    AtomicFile file(target);
    if (!file.IsOpen()) {
        result.write.error = file.Error();
        LogFailure("cannot write " + target.string(), file.Error());
        return result;
    }
    {
        // The inner scope destroys the PDF writer and the device before the file is judged or
        // committed, so all the bytes they write have reached the temporary by then.
        AtomicFileDevice device(file);
        device.open(QIODevice::WriteOnly);
        QPdfWriter pdf(&device);
        // At 600 dots per inch one point is 600/72 ≈ 8.33 device units.
        pdf.setResolution(600);
        pdf.setCreator(QStringLiteral("Quorvel"));
        pdf.setTitle(title);
        result.report = paint(pdf);
    }
    // A cancel leaves the error at None, so the caller tells a cancel from a failure by
    // report.cancelled; a painting that could not start counts as a failed write.
    if (!result.report.painted || result.report.cancelled) {
        file.Discard();
        result.write.error = result.report.cancelled ? WriteError::None : WriteError::WriteFailed;
        return result;
    }
    // An error met while streaming takes precedence; a commit failure with no earlier error is
    // reported as WriteFailed.
    if (file.Error() != WriteError::None || !file.Commit()) {
        result.write.error =
            file.Error() != WriteError::None ? file.Error() : WriteError::WriteFailed;
        LogFailure("writing " + target.string() + " failed", result.write.error);
    }
    return result;
}

PdfWriteResult WriteReportPdf(const std::filesystem::path& target, const ReportRequest& request,
                              const ReportProgress& progress)
{
    return WritePdf(
        target, QString::fromStdString(request.source.fileName),
        [&](QPagedPaintDevice& device) { return PaintReport(device, request, progress); });
}
