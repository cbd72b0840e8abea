/*
 * Gives every app test its own temporary folder, settings file and catalogue, and builds the
 * application object there with real instruments and plug-event watching off. The program's boxes
 * and dialogs go to a FakePrompts, whose queues and fields the test fills before it triggers
 * commands. ShowApp stops any earlier instance first, so `prompts` always belongs to the live app.
 * StartApp is ShowApp followed by FinishStart. TearDown destroys the app before the fixture's
 * members, and so before the temporary folder goes.
 */
#include "tests/app/AppFixture.h"

#include "app/DeviceBridge.h"
#include "app/MainFrame.h"
#include "model/DeviceModel.h"
#include "model/RecordFile.h"
#include "model/TestRecord.h"
#include "qtcommon/NativePath.h"

#include <QAction>
#include <QDir>
#include <QFile>

// Each box is recorded, but only a question takes an answer from the queue. With answers {true,
// false}, the first question gets true, the second false, and a third gets true because the queue
// is empty. Other kinds of box return true and leave the queue as it is.
bool FakePrompts::Message(QWidget*, BoxKind kind, const QString& text)
{
    messages.push_back({kind, text});
    // The hook runs before the answer is taken, so the test can change files while the program
    // waits on the question.
    if (kind == BoxKind::Question && whileQuestionOpen) {
        whileQuestionOpen();
    }
    if (kind != BoxKind::Question || answers.empty()) {
        return true;
    }
    const bool answer = answers.front();
    answers.pop_front();
    return answer;
}

std::optional<int> FakePrompts::SelectDevice(QWidget*, const QStringList& names)
{
    selections.push_back(names);
    if (picks.empty()) {
        // With nothing queued this returns the last index, 2 for three names, which is what the
        // real dialog returns on OK. An empty list gives -1.
        return static_cast<int>(names.size()) - 1;
    }
    const std::optional<int> pick = picks.front();
    picks.pop_front();
    return pick;
}

void AppFixture::SetUp()
{
    ASSERT_TRUE(m_dir.isValid());
    // The programPath given in ShowApp points into bin, so that folder exists before any app
    // starts.
    QDir(m_dir.path()).mkpath(QStringLiteral("bin"));
    // The program catalogues what it opens and saves: into this test's folder, never the user's.
    qputenv("QUORVEL_CATALOGUE", QFile::encodeName(Path(QStringLiteral("catalogue.sqlite"))));
}

void AppFixture::TearDown()
{
    StopApp();
}

CLQ310App& AppFixture::StartApp(const QStringList& simulate, const QString& recordFile)
{
    CLQ310App& started = ShowApp(simulate, recordFile);
    started.FinishStart();
    return started;
}

CLQ310App& AppFixture::ShowApp(const QStringList& simulate, const QString& recordFile)
{
    // The old app is stopped first, so two app objects never exist at once and `prompts` never
    // outlives its owner.
    StopApp();
    CLQ310App::Options options;
    options.settingsFile = nativeSettings ? QString() : SettingsFile();
    options.programPath = Path(QStringLiteral("bin/quorvel"));
    options.userDataLocation = Path(QStringLiteral("userdata"));
    options.realInstruments = false;
    options.watchPlugEvents = false;
    app = std::make_unique<CLQ310App>(options);
    auto fake = std::make_unique<FakePrompts>();
    // The raw pointer is taken before ownership moves into the app. It stays valid until StopApp
    // resets both.
    prompts = fake.get();
    app->SetPrompts(std::move(fake));
    CommandLine line;
    line.simulate = simulate;
    line.recordFile = recordFile;
    // Show failing is only an EXPECT, so the caller still gets the object.
    EXPECT_TRUE(app->Show(line));
    return *app;
}

int AppFixture::ShownSamples(CLQ310App& a)
{
    const TestRecord* record = a.MainFrame()->Session().Record();
    // -1 tells "no record" apart from a record with 0 samples.
    return record != nullptr ? record->SampleCount() : -1;
}

void AppFixture::StopApp()
{
    app.reset();
    prompts = nullptr;
}

QString AppFixture::WriteRecord(const QString& name, int samples)
{
    // The buffer is the header plus samples times the per-sample size, and it is zero-filled. For
    // 12 samples that is kRecordHeaderSize + 12 * BytesPerSample(DeviceLQ310).
    RawRecord raw(
        kRecordHeaderSize + static_cast<std::size_t>(samples) * BytesPerSample(DeviceLQ310), 0);
    RecordHeader header{};
    header.DownloadTime = 1700000000;
    // The sample count is cast to 16 bits, so the header matches the body only for counts up to
    // 65535.
    header.Param.TestRec = static_cast<std::uint16_t>(samples);
    header.Param.Interval = 10;
    header.Param.StartTime = 1699990000;
    StoreHeader(raw, header);
    const QString path = Path(name);
    EXPECT_TRUE(WriteRecordFile(DeviceLQ310, raw, NativeFromPath(path)));
    return path;
}

void AppFixture::Trigger(CLQ310App& a, DeviceCommand command)
{
    a.MainFrame()->Action(command)->trigger();
    // This waits up to 30000 ms for the device thread to go idle. Any questions it asks meanwhile
    // are answered by FakePrompts.
    EXPECT_TRUE(a.Bridge()->Device().WaitIdle(30000));
}
