#pragma once

#include "Texts.h"

#include <QString>

// A catalogue text of the current edition as a QString.
inline QString QText(TextId id)
{
    const std::string_view text = Text(id);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A catalogue text with its "%s" conversions replaced in order, the way the
// program's printf-style formats are filled in.
QString QTextArgs(TextId id, std::initializer_list<QString> args);
