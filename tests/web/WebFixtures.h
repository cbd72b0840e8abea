#pragma once

#include "tests/catalogue/RecordFixtures.h"

#include <QCoreApplication>
#include <chrono>
#include <future>
#include <thread>

// Record files with a test name of the test's choosing, and a way to wait
// for a worker thread while the GUI thread keeps answering (the server
// paints reports there).

inline std::filesystem::path WriteNamedRecord(const std::filesystem::path& path,
                                              const RecordPlan& plan, std::u16string_view name)
{
    std::filesystem::create_directories(path.parent_path());
    RawRecord image = RecordImage(plan);
    RecordHeader header = HeaderOf(image);
    SetTestName(header.Param, name);
    StoreHeader(image, header);
    EXPECT_TRUE(WriteRecordFile(plan.model, image, path)) << path;
    return path;
}

// Runs `work` on a thread of its own and processes the GUI thread's events
// until it is done.
template <class Work> auto WhileGuiAnswers(Work work)
{
    auto result = std::async(std::launch::async, std::move(work));
    while (result.wait_for(std::chrono::milliseconds(2)) != std::future_status::ready) {
        QCoreApplication::processEvents();
    }
    return result.get();
}
