#pragma once

#include <QGuiApplication>
#include <memory>

// The GUI application that fonts and the PDF writer need. A terminal or a CI
// job has no display, so it draws off screen unless QT_QPA_PLATFORM says
// otherwise. One at a time, on the main thread.
std::unique_ptr<QGuiApplication> MakeGuiApplication();
