/*
 * Parses the program's arguments in one pass into a CommandLine. Parsing stops at the first
 * refused argument and returns what was read so far, with ok false and the reason.
 */
#include "app/CommandLine.h"

#include "qtcommon/QtText.h"

namespace {

void AddModels(CommandLine& line, const QString& list)
{
    // Names are split on commas, empty pieces are dropped and each name is trimmed: "A,,B " adds A
    // and B.
    for (const QString& name : list.split(u',', Qt::SkipEmptyParts)) {
        line.simulate.append(name.trimmed());
    }
}

CommandLine Refuse(CommandLine line, QString why)
{
    line.ok = false;
    line.error = std::move(why);
    return line;
}

} // namespace

CommandLine ParseCommandLine(const QStringList& arguments)
{
    CommandLine line;
    bool filesOnly = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        // After "--" every argument is a file name, even one that starts with a dash.
        if (!filesOnly && arg == QStringLiteral("--")) {
            filesOnly = true;
        } else if (!filesOnly && arg == QStringLiteral("--simulate")) {
            // A following argument that starts with "-" is taken as another option, not as a model
            // list.
            if (i + 1 >= arguments.size() || arguments[i + 1].startsWith(u'-')) {
                return Refuse(line, QText(TextId::AppMissingSimulate));
            }
            AddModels(line, arguments[++i]);
        } else if (!filesOnly && arg.startsWith(QStringLiteral("--simulate="))) {
            // mid(11) skips "--simulate=". A form such as "--simulate=" or "--simulate=," adds
            // nothing and is refused, but only when no model was added before it.
            AddModels(line, arg.mid(11));
            if (line.simulate.isEmpty()) {
                return Refuse(line, QText(TextId::AppMissingSimulate));
            }
        } else if (!filesOnly && arg == QStringLiteral("--simulate-control")) {
            if (i + 1 >= arguments.size() || arguments[i + 1].isEmpty()) {
                return Refuse(line, QText(TextId::AppMissingSimulateControl));
            }
            line.simulateControl = arguments[++i];
        } else if (!filesOnly && arg == QStringLiteral("--quit-after-show")) {
            line.quitAfterShow = true;
        } else if (!filesOnly && arg == QStringLiteral("--verbose")) {
            line.verbose = true;
        } else if (!filesOnly && (arg == QStringLiteral("--help") || arg == QStringLiteral("-h"))) {
            line.help = true;
        } else if (!filesOnly && arg.startsWith(u'-') && arg.size() > 1) {
            return Refuse(line, QTextArgs(TextId::AppBadArgument, {arg}));
        } else if (line.recordFile.isEmpty()) {
            line.recordFile = arg;
        } else {
            return Refuse(line, QTextArgs(TextId::AppBadArgument, {arg}));
        }
    }
    return line;
}
