// The canvas draws text and makes fonts, which need a QGuiApplication; the
// shared Qt layer has no widgets, so a QApplication is not needed.
#include "model/Texts.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    SetEdition(Edition::English);
    QGuiApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
