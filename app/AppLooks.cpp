/*
 * Maps the look ids 210 to 218 to a Qt style and palette: kLooks lists each id with its name text,
 * PaletteOf picks the colours for an id, and ApplyAppLook sets both on the whole application.
 */
#include "app/AppLooks.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <array>

namespace {

// Kept in ascending id order, since ApplyAppLook checks its range against the first and last
// entries.
constexpr std::array<AppLook, kAppLookCount> kLooks{{
    {210, TextId::AppLookWindows2000},
    {211, TextId::AppLookOfficeXP},
    {212, TextId::AppLookWindowsXP},
    {213, TextId::AppLookOffice2003},
    {214, TextId::AppLookVS2005},
    {215, TextId::AppLookOffice2007Blue},
    {216, TextId::AppLookOffice2007Black},
    {217, TextId::AppLookOffice2007Silver},
    {218, TextId::AppLookOffice2007Aqua},
}};

// A light palette from a window colour, a base colour and a highlight.
QPalette LightPalette(QColor window, QColor base, QColor highlight, QColor alternate)
{
    // Qt derives the remaining roles from this one colour; base, alternate base, highlight, button
    // and tooltip colours are then set over them.
    QPalette palette(window);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, alternate);
    palette.setColor(QPalette::Highlight, highlight);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Button, window);
    palette.setColor(QPalette::ToolTipBase, QColor(255, 255, 225));
    palette.setColor(QPalette::ToolTipText, Qt::black);
    return palette;
}

QPalette DarkPalette()
{
    QPalette palette;
    const QColor window(45, 45, 48);
    const QColor base(30, 30, 30);
    const QColor text(230, 230, 230);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, QColor(60, 60, 64));
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, window);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, Qt::red);
    palette.setColor(QPalette::Highlight, QColor(0, 122, 204));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::ToolTipBase, QColor(60, 60, 64));
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::Link, QColor(110, 170, 255));
    palette.setColor(QPalette::PlaceholderText, QColor(150, 150, 150));
    // In the three text roles, text of disabled widgets is drawn mid grey instead of the light
    // enabled text.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(QPalette::Disabled, role, QColor(120, 120, 120));
    }
    return palette;
}

QPalette PaletteOf(int id, const QStyle* style)
{
    // Id 212 has no case of its own and, like any id outside the list, takes the standard palette
    // of the style just created; 216 is the only dark look.
    switch (id) {
    case 210:
        return LightPalette(QColor(212, 208, 200), Qt::white, QColor(10, 36, 106),
                            QColor(236, 233, 216));
    case 211:
        return LightPalette(QColor(239, 237, 230), Qt::white, QColor(49, 106, 197),
                            QColor(225, 230, 240));
    case 213:
        return LightPalette(QColor(221, 233, 250), Qt::white, QColor(49, 106, 197),
                            QColor(196, 218, 250));
    case 214:
        return LightPalette(QColor(236, 233, 216), Qt::white, QColor(51, 94, 168),
                            QColor(224, 223, 227));
    case 215:
        return LightPalette(QColor(214, 228, 246), Qt::white, QColor(51, 153, 255),
                            QColor(191, 214, 244));
    case 216:
        return DarkPalette();
    case 217:
        return LightPalette(QColor(233, 236, 240), Qt::white, QColor(96, 118, 154),
                            QColor(208, 212, 221));
    case 218:
        return LightPalette(QColor(220, 240, 244), Qt::white, QColor(0, 140, 170),
                            QColor(186, 226, 236));
    default:
        return style->standardPalette();
    }
}

} // namespace

const AppLook* AppLooks()
{
    return kLooks.data();
}

void ApplyAppLook(int id)
{
    // Ids outside 210..218 leave style and palette unchanged.
    if (id < kLooks.front().id || id > kLooks.back().id) {
        return;
    }
    // Only look 210 asks for the style keyed "Windows", and only when this Qt build offers it;
    // every other look, and 210 without it, uses Fusion.
    const QString styleName = id == 210 && QStyleFactory::keys().contains(QStringLiteral("Windows"))
                                  ? QStringLiteral("Windows")
                                  : QStringLiteral("Fusion");
    QStyle* style = QStyleFactory::create(styleName);
    // If the style cannot be created the look is not applied at all, the palette included.
    if (style == nullptr) {
        return;
    }
    QApplication::setStyle(style); // the application takes ownership
    // The palette is set after the style, so look 212 and the fallback read the new style's
    // standard palette.
    QApplication::setPalette(PaletteOf(id, style));
}
