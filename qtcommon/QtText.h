#pragma once

#include "model/Texts.h"

#include <QString>
#include <initializer_list>
#include <string_view>

// The program keeps its texts as UTF-8 in std::string(_view); these are the
// one way they become QStrings. Any thread may call them (the catalogue is
// read-only once the edition is chosen).

// UTF-8 bytes as a QString; the view need not be null-terminated and may
// hold embedded nulls. Invalid sequences become U+FFFD.
inline QString ToQString(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// A catalogue text of the current edition.
inline QString QText(TextId id)
{
    return ToQString(Text(id));
}

// A catalogue text with its "%s" conversions replaced in order, the way the
// program's printf-style formats are filled in: "%%" gives "%", a "%s"
// beyond the arguments stays as it is.
QString QTextArgs(TextId id, std::initializer_list<QString> args);
