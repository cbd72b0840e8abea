#include "app/HelpView.h"

#include "qtcommon/QtText.h"

#include <QFile>
#include <QStringDecoder>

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
    m_archivePath = QUrl(m_address).toLocalFile();
}

void CHelpView::InitialUpdate()
{
    setSource(QUrl(m_address), QTextDocument::HtmlResource);
}

void CHelpView::OnShow()
{
    if (source().toString().contains(QStringLiteral("http"), Qt::CaseInsensitive)) {
        InitialUpdate();
    }
}

void CHelpView::showEvent(QShowEvent* event)
{
    QTextBrowser::showEvent(event);
    OnShow();
}

bool CHelpView::LoadArchive()
{
    if (m_archive) {
        return true;
    }
    QFile file(m_archivePath);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray bytes = file.readAll();
    m_archive = ParseMhtArchive(std::string_view(bytes.constData(), bytes.size()));
    return m_archive.has_value();
}

QVariant CHelpView::loadResource(int type, const QUrl& name)
{
    const bool isArchive = name.isLocalFile() && name.toLocalFile() == m_archivePath;
    if (isArchive || name.toString() == m_address) {
        if (!LoadArchive()) {
            return QTextArgs(TextId::AppHelpMissing, {m_archivePath.toHtmlEscaped()});
        }
        const MhtResource& root = m_archive->root;
        auto decoder = QStringDecoder(root.charset.empty() ? "utf-8" : root.charset.c_str());
        if (!decoder.isValid()) {
            decoder = QStringDecoder(QStringDecoder::Utf8);
        }
        return QString(
            decoder(QByteArrayView(root.data.data(), static_cast<qsizetype>(root.data.size()))));
    }
    if (m_archive) {
        const std::string reference = QUrl::fromPercentEncoding(name.toEncoded()).toStdString();
        if (const MhtResource* resource = m_archive->Find(reference)) {
            return QByteArray(resource->data.data(), static_cast<qsizetype>(resource->data.size()));
        }
    }
    return QTextBrowser::loadResource(type, name);
}
