/*
 * Shows the help, a single-file web archive, in a text browser that serves its resources from the
 * archive itself. The archive is read on the first request for the help address or its file and
 * kept in m_archive. Later requests for pictures and other parts are looked up in it by their
 * decoded URL. FitHelpPictures rewrites the root page's pictures into scaled images linking to a
 * private scheme, and doSetSource turns a click on such a link into a separate picture window
 * instead of a navigation.
 */
#include "app/HelpView.h"

#include "app/MhtReader.h"
#include "qtcommon/QtText.h"

#include <QDialog>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringDecoder>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// doSetSource catches links with this scheme; the text after the colon is the picture's source as
// the page wrote it.
const QString kPictureScheme = QStringLiteral("quorvel-picture");

// Screenshots scaled below this lose the legibility of their texts.
constexpr int kReadableWidth = 800;

} // namespace

QString FitHelpPictures(const QString& html, int width,
                        const std::function<int(const QString& source)>& naturalWidth)
{
    // Matches an img tag whose first attribute is src, with an optional numeric width that the
    // rewrite drops; tags with other attributes between are not matched and pass through as
    // written.
    static const QRegularExpression image(
        QStringLiteral("<img\\s+src=\"([^\"]+)\"(?:\\s+width=\"\\d+\")?\\s*/?>"),
        QRegularExpression::CaseInsensitiveOption);
    QString out;
    // End of the html already copied to out; the text between matches is copied verbatim.
    qsizetype done = 0;
    for (QRegularExpressionMatchIterator it = image.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const QString source = match.captured(1);
        const int natural = naturalWidth(source);
        out += html.mid(done, match.capturedStart() - done);
        // An unknown width keeps the original tag, with no link and no scaling.
        if (natural <= 0) {
            out += match.captured(0);
        } else {
            // Example: a 1200-pixel picture at width 900 gets width="900"; a 600-pixel one keeps
            // 600.
            out += QStringLiteral("<a href=\"%1:%2\"><img src=\"%2\" width=\"%3\"></a>")
                       .arg(kPictureScheme, source)
                       .arg(std::min(natural, width));
        }
        done = match.capturedEnd();
    }
    // The tail after the last match, or the whole page when nothing matched.
    return out + html.mid(done);
}

QString HelpAddress(const QString& programFolder, const QString& fileName)
{
    QString folder = programFolder;
    while (folder.startsWith(u'/')) {
        folder.remove(0, 1);
    }
    while (folder.endsWith(u'/') || folder.endsWith(u'\\')) {
        folder.chop(1);
    }
    QString address = QStringLiteral("file:///%1/%2").arg(folder, fileName);
    address.replace(u'\\', u'/');
    return address;
}

CHelpView::CHelpView(QString helpAddress, QWidget* parent)
    : QTextBrowser(parent), m_address(std::move(helpAddress))
{
    setObjectName(QStringLiteral("HelpView"));
    setOpenExternalLinks(true);
    // loadResource compares requests against this path to recognise the document itself.
    m_archivePath = QUrl(m_address).toLocalFile();
}

void CHelpView::InitialUpdate()
{
    setSource(QUrl(m_address), QTextDocument::HtmlResource);
}

void CHelpView::OnShow()
{
    // The document is read on first show, not at start-up: parsing the
    // archive and its pictures would delay the window's first paint.
    if (source().isEmpty() ||
        source().toString().contains(QStringLiteral("http"), Qt::CaseInsensitive)) {
        // The test is a case-insensitive substring match on the whole address.
        InitialUpdate();
    }
}

void CHelpView::showEvent(QShowEvent* event)
{
    QTextBrowser::showEvent(event);
    OnShow();
}

void CHelpView::doSetSource(const QUrl& name, QTextDocument::ResourceType type)
{
    if (name.scheme() == kPictureScheme) {
        // For "scheme:src" the URL's path is the src part, the key the archive is searched by.
        ShowPicture(name.path());
        return;
    }
    QTextBrowser::doSetSource(name, type);
}

const MhtResource* CHelpView::Picture(const QString& source) const
{
    // Null until the archive was read, and for a source the archive does not hold.
    return m_archive ? m_archive->Find(source.toStdString()) : nullptr;
}

void CHelpView::ShowPicture(const QString& source)
{
    const MhtResource* picture = Picture(source);
    if (picture == nullptr) {
        return;
    }
    QPixmap pixmap;
    // Image data that does not decode opens no window.
    if (!pixmap.loadFromData(reinterpret_cast<const uchar*>(picture->data.data()),
                             static_cast<uint>(picture->data.size()))) {
        return;
    }
    // One window per click, gone when closed; the help stays where it was.
    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("HelpPicture"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(source);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(dialog);
    auto* label = new QLabel(scroll);
    label->setPixmap(pixmap);
    scroll->setWidget(label);
    layout->addWidget(scroll);
    // Room for the scroll area's frame on both sides plus a scroll bar, added to width and height
    // alike, so the picture fits unscrolled when the screen allows.
    const int frame = 2 * scroll->frameWidth() + scroll->verticalScrollBar()->sizeHint().width();
    QSize size = pixmap.size() + QSize(frame, frame);
    if (const QScreen* display = screen()) {
        // Larger pictures are capped at the screen's available size and scroll inside the window.
        size = size.boundedTo(display->availableSize());
    }
    dialog->resize(size);
    dialog->show();
}

bool CHelpView::LoadArchive()
{
    // Read once; a failed read leaves m_archive empty, so the next request tries the file again.
    if (m_archive) {
        return true;
    }
    QFile file(m_archivePath);
    if (!file.open(QIODevice::ReadOnly)) {
        // An unopenable file leaves m_archiveError untouched, which loadResource uses to choose
        // the missing-file text.
        return false;
    }
    const QByteArray bytes = file.readAll();
    m_archive = ReadMhtArchive(std::string_view(bytes.constData(), bytes.size()), &m_archiveError);
    return m_archive.has_value();
}

QVariant CHelpView::loadResource(int type, const QUrl& name)
{
    const bool isArchive = name.isLocalFile() && name.toLocalFile() == m_archivePath;
    if (isArchive || name.toString() == m_address) {
        if (!LoadArchive()) {
            // Paths and reasons are HTML-escaped because the text is shown as the page.
            if (m_archiveError.isEmpty()) {
                return QTextArgs(TextId::AppHelpMissing, {m_archivePath.toHtmlEscaped()});
            }
            return QTextArgs(TextId::AppHelpUnreadable,
                             {m_archivePath.toHtmlEscaped(), m_archiveError.toHtmlEscaped()});
        }
        const MhtResource& root = m_archive->root;
        // Decoded by the root part's charset; UTF-8 when none is given or Qt does not know the
        // named one.
        auto decoder = QStringDecoder(root.charset.empty() ? "utf-8" : root.charset.c_str());
        if (!decoder.isValid()) {
            decoder = QStringDecoder(QStringDecoder::Utf8);
        }
        const QString page(
            decoder(QByteArrayView(root.data.data(), static_cast<qsizetype>(root.data.size()))));
        // As wide as the view allows, never below the size that keeps texts
        // readable; the full picture is a click away.
        const int width = std::max(kReadableWidth, viewport()->width() - 40);
        // A picture absent from the archive, or whose data does not decode, yields width 0 and
        // stays as written.
        return FitHelpPictures(page, width, [this](const QString& source) {
            const MhtResource* picture = Picture(source);
            if (picture == nullptr) {
                return 0;
            }
            return QImage::fromData(QByteArrayView(picture->data.data(),
                                                   static_cast<qsizetype>(picture->data.size())))
                .width();
        });
    }
    if (m_archive) {
        const std::string reference = QUrl::fromPercentEncoding(name.toEncoded()).toStdString();
        if (const MhtResource* resource = m_archive->Find(reference)) {
            return QByteArray(resource->data.data(), static_cast<qsizetype>(resource->data.size()));
        }
    }
    // Anything not in the archive, and any request before it was read, goes to QTextBrowser's own
    // loading.
    return QTextBrowser::loadResource(type, name);
}
