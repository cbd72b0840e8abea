#include "app/PlatformTexts.h"

#include "model/Texts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

void PrepareEditionLocale()
{
    if (CurrentEdition() != Edition::Chinese) {
        return;
    }
    const QByteArray all = qgetenv("LC_ALL");
    const QByteArray time = all.isEmpty() ? qgetenv("LC_TIME") : all;
    const QByteArray effective = time.isEmpty() ? qgetenv("LANG") : time;
    if (effective.startsWith("zh")) {
        return;
    }
    if (!all.isEmpty()) {
        // LC_ALL would override LC_TIME: keep its choice for everything else.
        qputenv("LANG", all);
        qunsetenv("LC_ALL");
    }
    qputenv("LC_TIME", "zh_CN.UTF-8");
}

bool InstallPlatformTexts(QCoreApplication& application)
{
    if (CurrentEdition() != Edition::Chinese) {
        return true;
    }
    // Qt's widgets name months and days and format file dates by the default
    // locale; the program's own texts never go through it.
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    QLocale::setDefault(chinese);
    // Parented to the application, so it lives exactly as long as the texts
    // it answers for.
    auto* translator = new QTranslator(&application);
    const bool loaded = translator->load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"),
                                         QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    if (!loaded) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}
