/*
 * Fills "%s" slots of a catalogue format from QStrings, in order.
 */
#include "qtcommon/QtText.h"

QString QTextArgs(TextId id, std::initializer_list<QString> args)
{
    const QString format = QText(id);
    QString out;
    out.reserve(format.size() + 32);
    auto next = args.begin();
    for (qsizetype i = 0; i < format.size(); ++i) {
        // A '%' before any other character, or at the very end, is copied as is: "%d%%" with no
        // arguments gives "%d%". Surplus arguments are ignored.
        if (format[i] == u'%' && i + 1 < format.size()) {
            const QChar kind = format[i + 1];
            if (kind == u'%') {
                out += u'%';
                ++i;
                continue;
            }
            if (kind == u's' && next != args.end()) {
                out += *next++;
                ++i;
                continue;
            }
        }
        out += format[i];
    }
    return out;
}
