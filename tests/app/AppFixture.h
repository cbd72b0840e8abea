#pragma once

#include "app/AppPrompts.h"
#include "app/LQ310App.h"
#include "device/DeviceCommand.h"

#include <QTemporaryDir>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

// Answers the program's boxes and dialogs from queues and records what the
// user was shown.
class FakePrompts : public AppPrompts
{
public:
    struct Shown
    {
        BoxKind kind;
        QString text;
    };
    std::vector<Shown> messages;
    std::deque<bool> answers; // questions; OK when empty
    // Runs while a question box is "open", before it is answered.
    std::function<void()> whileQuestionOpen;
    std::vector<QStringList> selections;
    std::deque<std::optional<int>> picks; // Select Device; the last entry when empty
    QString openPath;
    QString savePath;
    QString saveProposed;

    bool Message(QWidget*, BoxKind kind, const QString& text) override;
    std::optional<int> SelectDevice(QWidget*, const QStringList& names) override;
    QString OpenFileName(QWidget*, const QString&, const QString& proposed, const QString&) override
    {
        openProposed = proposed;
        return openPath;
    }
    QString openProposed;
    QString SaveFileName(QWidget*, const QString&, const QString& proposed, const QString&,
                         const QString&) override
    {
        saveProposed = proposed;
        return savePath;
    }
    // The answer to "a new run would erase one nobody saved".
    NewRunChoice newRun = NewRunChoice::Cancel;
    NewRunChoice AskNewRun(QWidget*, const QString&) override { return newRun; }
    // The reasons given for the audit trail, in order; an empty one when none
    // is left, and Cancel with `cancelReason`.
    std::deque<QString> reasons;
    bool cancelReason = false;
    std::optional<QString> AskReason(QWidget*, bool) override
    {
        if (cancelReason) {
            return std::nullopt;
        }
        QString reason = reasons.empty() ? QString() : reasons.front();
        if (!reasons.empty()) {
            reasons.pop_front();
        }
        return reason;
    }
    std::optional<QSet<int>> customize; // the toolbar dialog's answer; Cancel when empty
    std::optional<QSet<int>> CustomizeToolbar(QWidget*, const QList<QAction*>& commands,
                                              const QSet<int>&) override
    {
        customizeOffered = commands.size();
        return customize;
    }
    qsizetype customizeOffered = 0;
    QString LastMessage() const { return messages.empty() ? QString() : messages.back().text; }
};

// A program folder, data location and settings file of its own per test.
class AppFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts a fresh application object on the same settings file.
    CLQ310App& StartApp(const QStringList& simulate = {}, const QString& recordFile = {});
    // The same, up to the window's first paint (CLQ310App::Show).
    CLQ310App& ShowApp(const QStringList& simulate = {}, const QString& recordFile = {});
    void StopApp();
    QString Path(const QString& name) const { return m_dir.filePath(name); }
    QString SettingsFile() const { return Path(QStringLiteral("settings.ini")); }
    // A record file of model 1 with `samples` samples.
    QString WriteRecord(const QString& name, int samples);

    // Triggers a device command and waits until the device thread has
    // answered (its questions are answered meanwhile).
    static void Trigger(CLQ310App& a, DeviceCommand command);
    // Samples of the record the window shows; -1 while it shows none.
    static int ShownSamples(CLQ310App& a);

    // Start on the user's store (QSettings' native format) instead of the
    // test's own INI file.
    bool nativeSettings = false;
    FakePrompts* prompts = nullptr;
    std::unique_ptr<CLQ310App> app;

private:
    QTemporaryDir m_dir;
};
