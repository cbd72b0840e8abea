#pragma once

#include "device/DeviceUi.h"
#include "device/InlineSteps.h"

#include <filesystem>
#include <variant>

// The device logic's user for a run with nobody at the screen (benchmarks,
// fuzzing): questions are answered with OK, the first instrument is taken, a
// download is saved to `file` and the parameters are never edited. Timer 3
// and the posted worker are left to the caller, who runs them in turn.
class UnattendedUi final : public DeviceUi
{
public:
    explicit UnattendedUi(Clock& clock) : steps(clock) {}

    std::filesystem::path file;

    void Show(const DeviceEvent& /*event*/) override {}
    void Ask(const DeviceQuestion& question, Reply reply) override
    {
        struct Answers
        {
            const UnattendedUi& ui;
            DeviceAnswer operator()(const DeviceAsk::Confirm& q) const { return AnswerTo(q, true); }
            DeviceAnswer operator()(const DeviceAsk::SelectDevice& q) const
            {
                return AnswerTo(q, 0);
            }
            DeviceAnswer operator()(const DeviceAsk::SavePath& q) const
            {
                return AnswerTo(q, ui.file);
            }
            DeviceAnswer operator()(const DeviceAsk::EditParams& q) const
            {
                return AnswerTo(q, std::nullopt);
            }
            DeviceAnswer operator()(const DeviceAsk::NewRun& q) const
            {
                return AnswerTo(q, NewRunChoice::StartAnyway);
            }
        };
        reply(std::visit(Answers{*this}, question));
    }

    // The pauses of a download, slept on the clock given.
    InlineSteps steps;
};
