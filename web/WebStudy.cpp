/*
 * Answers the study routes. It checks the query, finds each record by SHA-256 in the catalogue,
 * reads their files together and computes a study, then returns the study page, a PDF report or a
 * PNG chart depending on the route kind. A bad query gives 400 and an unknown record 404.
 * Unreadable files give 422, as does a failed study on the download routes, and a failed rendering
 * gives 500. On the Study route, fewer than two records or a study that cannot be computed still
 * yield the page. Painting goes through the GUI runner when one is given.
 */
#include "catalogue/Catalogue.h"
#include "model/TextFormat.h"
#include "model/Texts.h"
#include "report/StudyChart.h"
#include "report/StudyReport.h"
#include "study/Study.h"
#include "study/StudyFiles.h"
#include "web/WebDownloads.h"

#include <QBuffer>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <ctime>

namespace {

// Upper bound on the records in one study; more than this answers 400 before any record is looked
// up.
constexpr std::size_t kMostLoggers = 50;

} // namespace

WebResponse StudyRoute(Catalogue& catalogue, RouteKind kind, const QueryPairs& query,
                       const PageContext& context, const GuiRunner& gui)
{
    StudyPageData data;
    StudyOptions options;
    // Each parameter is checked as it arrives. "r" may repeat and keeps its order, "channel" keeps
    // the last value, and "lang" is accepted without being used here. Any other name fails the
    // whole request.
    for (const auto& [name, value] : query) {
        if (name == "r") {
            if (!IsSha256Text(value)) {
                return ErrorAnswer(
                    context, 400,
                    FormatPrintf(Text(TextId::WebBadRequest).data(), "r is a record's SHA-256"));
            }
            data.records.push_back(value);
        } else if (name == "channel") {
            if (value.size() > 40) {
                return ErrorAnswer(context, 400,
                                   FormatPrintf(Text(TextId::WebBadRequest).data(), "channel"));
            }
            options.channel = value;
            data.channel = value;
        } else if (name != "lang") {
            return ErrorAnswer(context, 400,
                               FormatPrintf(Text(TextId::WebBadRequest).data(),
                                            ("unknown parameter " + name).c_str()));
        }
    }
    if (data.records.size() > kMostLoggers) {
        return ErrorAnswer(context, 400,
                           FormatPrintf(Text(TextId::WebBadRequest).data(), "too many records"));
    }
    // With zero or one record there is nothing to compare. The Study route still shows its page,
    // while the PDF and PNG routes have no study to draw and answer 404.
    if (data.records.size() < 2) {
        if (kind != RouteKind::Study) {
            return ErrorAnswer(context, 404, std::string(Text(TextId::WebNotFound)));
        }
        return Answer(200, StudyPage(context, data));
    }
    std::vector<StudyFile> files;
    // The records' files (or the library's copies) stay until the answer is made.
    std::vector<WebRecordFile> held;
    for (const std::string& sha : data.records) {
        std::string error;
        const std::optional<CatalogueEntry> entry = FindEntry(catalogue, sha, &error);
        if (!entry) {
            return ErrorAnswer(context, 404, std::string(Text(TextId::WebNotFound)));
        }
        const WebRecordFile& file = held.emplace_back(LoadRecordForWeb(catalogue, *entry));
        if (!file.Ok()) {
            return ErrorAnswer(
                context, 404,
                FormatPrintf(Text(TextId::WebRecordUnreadable).data(), file.error.c_str()));
        }
        // Each study file pairs the loaded path with catalogue.Position(sha). The names below are
        // built in the same order as data.records.
        files.push_back({file.path, catalogue.Position(sha)});
        const RecordSummary& r = entry->record;
        data.names.push_back(r.testName + ", " + r.model + " " + r.serial);
    }
    const StudyFiles read = ReadStudyFiles(files);
    if (read.Failed()) {
        return ErrorAnswer(
            context, 422,
            FormatPrintf(Text(TextId::WebRecordUnreadable).data(), read.failedPath.c_str()));
    }
    data.channels = CommonChannels(read.records);
    StudyOutcome outcome = ComputeStudy(read.records, options);
    // When no study comes out, outcome.Message() becomes the page's problem text, and the download
    // routes answer 422 with that same text.
    if (!outcome.study) {
        data.problem = outcome.Message();
        if (kind != RouteKind::Study) {
            return ErrorAnswer(context, 422, data.problem);
        }
        return Answer(200, StudyPage(context, data));
    }
    data.study = std::move(outcome.study);
    if (kind == RouteKind::Study) {
        return Answer(200, StudyPage(context, data));
    }
    const Study& study = *data.study;
    bool ok = false;
    std::string body;
    if (kind == RouteKind::StudyPdf) {
        StudyReportRequest request;
        request.study = &study;
        request.files = StudyReportFiles(study);
        // The report is stamped with the current time in whole seconds.
        request.madeAt = static_cast<std::int64_t>(std::time(nullptr));
        request.paper = DefaultPaper(CurrentEdition(), QLocale::system());
        // ok needs both a usable folder and a successful write. The file is read back into the
        // body only after painting returns.
        const TempFolder folder;
        const std::string out = folder.File("study.pdf");
        const auto paint = [&] { ok = folder.Ok() && WriteStudyReportPdf(out, request).Ok(); };
        // With no runner, painting happens on the calling thread. Both lambdas capture by
        // reference, so ok and body are set before this line finishes, since the runner returns
        // only when the work is done.
        gui ? gui(paint) : paint();
        body = ok ? ReadWholeFile(out) : std::string();
    } else {
        const auto paint = [&] {
            // The chart is a fixed 1100 by 420 image, filled white, painted, then encoded as PNG
            // into memory.
            QImage image(1100, 420, QImage::Format_RGB32);
            image.fill(Qt::white);
            {
                QPainter painter(&image);
                painter.setRenderHint(QPainter::Antialiasing);
                PaintStudyChart(painter, QRectF(0, 0, image.width(), image.height()), study,
                                StudyChartOptions{}, nullptr);
            }
            QBuffer buffer;
            buffer.open(QIODevice::WriteOnly);
            ok = image.save(&buffer, "PNG");
            body = buffer.data().toStdString();
        };
        gui ? gui(paint) : paint();
    }
    // ok stays false when the PDF write or the PNG encoding fails, and that case answers 500.
    if (!ok) {
        return ErrorAnswer(context, 500, "the study report could not be written");
    }
    WebResponse response =
        Answer(200, std::move(body), kind == RouteKind::StudyPdf ? "application/pdf" : "image/png");
    if (kind == RouteKind::StudyPdf) {
        // Only the PDF is sent as an attachment; the PNG carries no disposition header.
        response.headers.emplace_back("Content-Disposition", "attachment; filename=\"study.pdf\"");
    }
    return response;
}
