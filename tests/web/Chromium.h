#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <string>
#include <sys/types.h>

// A headless Chromium driven over its DevTools protocol on a pipe
// (--remote-debugging-pipe: commands on its fd 3, answers on its fd 4, each
// message a JSON text ended by a NUL), so the test needs nothing but the
// browser itself. One page, attached at start.
class Chromium
{
public:
    // The browser's program, or empty when none is installed.
    static std::string Binary();

    Chromium() = default;
    ~Chromium();
    Chromium(const Chromium&) = delete;
    Chromium& operator=(const Chromium&) = delete;

    // Starts the browser with a profile in `profileDir` and attaches to its page.
    bool Start(const std::string& profileDir, std::string* error);

    // Sends a command to the page; its "result", or an object with "error".
    QJsonObject Call(const QString& method, const QJsonObject& params = {});
    // Loads `url` and waits until the document is complete.
    bool Navigate(const std::string& url);
    // The value of a JavaScript expression (promises awaited).
    QJsonValue Evaluate(const QString& expression);
    // Polls `expression` until it is true; false after `seconds`.
    bool WaitFor(const QString& expression, double seconds = 20);
    // The whole page as PNG.
    QByteArray Screenshot();
    // A left-button drag in page pixels, as a person's.
    void Drag(double x1, double y1, double x2, double y2);

private:
    QJsonObject Send(const QString& method, const QJsonObject& params, bool toPage);

    pid_t m_pid = -1;
    int m_toBrowser = -1;
    int m_fromBrowser = -1;
    int m_nextId = 1;
    QString m_session;
    QByteArray m_pending;
};
