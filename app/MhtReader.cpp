#include "app/MhtReader.h"

#include "diag/Log.h"
#include "model/Texts.h"
#include "qtcommon/QtText.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

namespace {

using ReadFunction = bool (*)(const char*, std::size_t, MhtArchive*);

constexpr auto kModuleName = "quorvel-help-reader";

// Loaded once for the process; a failure is tried again on the next call,
// so a module installed while the program runs is found.
ReadFunction LoadReader(QString* cause)
{
    static ReadFunction read = nullptr;
    if (read != nullptr) {
        return read;
    }
    QStringList tried;
    for (const QString& folder : MhtReaderLocations()) {
        QLibrary module(QDir(folder).filePath(QLatin1String(kModuleName)));
        if (module.load()) {
            read = reinterpret_cast<ReadFunction>(module.resolve("QuorvelReadMhtArchive"));
            if (read != nullptr) {
                return read; // the module stays loaded: QLibrary does not unload on destruction
            }
        }
        tried << module.errorString();
    }
    *cause = tried.join(QStringLiteral("; "));
    diag::Write(diag::Level::Warning, "help",
                "help reader module not loaded: " + cause->toStdString());
    return nullptr;
}

} // namespace

QStringList MhtReaderLocations()
{
    const QString program = QCoreApplication::applicationDirPath();
    // Last, where the build made it: test programs run from other folders.
    return {program, QDir(program).absoluteFilePath(QStringLiteral("../lib/quorvel")),
            QStringLiteral(QUORVEL_HELP_READER_BUILD_DIR)};
}

std::optional<MhtArchive> ReadMhtArchive(std::string_view bytes, QString* cause)
{
    const ReadFunction read = LoadReader(cause);
    if (read == nullptr) {
        return std::nullopt;
    }
    MhtArchive archive;
    if (!read(bytes.data(), bytes.size(), &archive)) {
        *cause = QText(TextId::AppHelpNoPage);
        return std::nullopt;
    }
    return archive;
}
