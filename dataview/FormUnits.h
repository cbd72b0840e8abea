#pragma once

#include <QRect>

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
