#pragma once

#include <QApplication>
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <memory>

// One application for the whole test program, in UTC so sample times read
// the same everywhere; gone before the process's own exit handlers run.
// Register it once per program with ::testing::AddGlobalTestEnvironment.
class UtcQtApplicationEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "quorvel_widget_tests";
        static char* argv[] = {name, nullptr};
        m_app = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { m_app.reset(); }

private:
    std::unique_ptr<QApplication> m_app;
};
