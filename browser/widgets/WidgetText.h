#pragma once

#include "Texts.h"

#include <QRect>
#include <QString>

// A catalogue text of the current edition as a QString.
inline QString WText(TextId id)
{
    const std::string_view text = Text(id);
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The form is laid out in the units of its template: 7/4 pixel across and
// 8/5 pixel down per unit, wide enough for this platform's faces at the
// form's 11-pixel text.
inline int DuX(int x)
{
    return x * 7 / 4;
}
inline int DuY(int y)
{
    return y * 8 / 5;
}
inline QRect DuRect(int x, int y, int w, int h)
{
    return {DuX(x), DuY(y), DuX(x + w) - DuX(x), DuY(y + h) - DuY(y)};
}
