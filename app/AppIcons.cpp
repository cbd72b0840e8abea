#include "app/AppIcons.h"

#include "app/CommandIds.h"
#include "device/DeviceCommand.h"

#include <QPainter>
#include <QRadialGradient>
#include <array>

namespace {

struct IconName
{
    int id;
    const char* theme;   // freedesktop name, tried first
    const char* bundled; // file under :/icons
};

constexpr std::array kIcons{
    IconName{CommandNumber(DeviceCommand::Connect), "network-connect", "connect"},
    IconName{CommandNumber(DeviceCommand::Disconnect), "network-disconnect", "disconnect"},
    IconName{IdFileOpen, "document-open", "open"},
    IconName{IdExport, "document-export", "export"},
    IconName{CommandNumber(DeviceCommand::DataDownload), "download", "download"},
    IconName{CommandNumber(DeviceCommand::SetParameters), "configure", "setparams"},
    IconName{CommandNumber(DeviceCommand::SetTime), "chronometer", "settime"},
    IconName{CommandNumber(DeviceCommand::Refresh), "view-refresh", "refresh"},
    IconName{IdAppAbout, "help-about", "about"},
};

QIcon Bundled(const char* name)
{
    return QIcon(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(name)));
}

} // namespace

QIcon ProgramIcon()
{
    return Bundled("quorvel");
}

QIcon CommandIcon(int commandId)
{
    for (const IconName& icon : kIcons) {
        if (icon.id != commandId) {
            continue;
        }
        const QString theme = QLatin1String(icon.theme);
        // Symbolic-only themes render these monochrome and tiny; a full
        // colour icon of the theme is used, else the bundled one.
        if (QIcon::hasThemeIcon(theme)) {
            return QIcon::fromTheme(theme);
        }
        return Bundled(icon.bundled);
    }
    return QIcon();
}

QIcon ShortcutIcon(int view)
{
    // The Library shows records too, so it shares the Data View's picture.
    static constexpr std::array kNames{"communication", "dataview", "help", "dataview"};
    return view >= 0 && view < 4 ? Bundled(kNames[static_cast<std::size_t>(view)]) : QIcon();
}

QPixmap LampPixmap(int k)
{
    // Shades of the ten lamp images; green, dark and light grey are in use.
    static constexpr std::array<QRgb, 10> kColours{
        0xff2e7d32, 0xff00e676, 0xffffeb3b, 0xffff9800, 0xfff44336,
        0xff2196f3, 0xff9c27b0, 0xff505050, 0xffc8c8c8, 0xffffffff,
    };
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    if (k < 0 || k > 9) {
        return pixmap;
    }
    const QColor colour = QColor::fromRgb(kColours[static_cast<std::size_t>(k)]);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QRadialGradient shine(QPointF(6, 6), 8);
    shine.setColorAt(0, colour.lighter(170));
    shine.setColorAt(1, colour);
    painter.setBrush(shine);
    painter.setPen(QPen(colour.darker(160), 1));
    painter.drawEllipse(QRectF(2.5, 2.5, 11, 11));
    return pixmap;
}
