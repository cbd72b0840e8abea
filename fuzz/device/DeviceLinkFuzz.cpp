// The instrument's replies to reports 5 to 8 come from the fuzzer while a
// connect, a parameter read and a whole download run.
#include "device/Clock.h"
#include "device/DeviceController.h"
#include "device/SimulatedHidBackend.h"
#include "device/UnattendedUi.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// Hands out the fuzzer's bytes; zeros once they run out.
class ByteSource
{
public:
    // Keeps only a pointer to the input, so the fuzzer's buffer has to outlive this source;
    // nothing is copied.
    ByteSource(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    void Fill(std::span<std::uint8_t> out)
    {
        for (std::uint8_t& b : out) {
            // Once m_pos reaches m_size every later byte is zero, so a short input still yields
            // complete replies instead of ending the run.
            b = m_pos < m_size ? m_data[m_pos++] : 0;
        }
    }
    std::uint8_t Take()
    {
        std::uint8_t b = 0;
        // Goes through Fill so that a read past the end gives 0 like any other.
        Fill({&b, 1});
        return b;
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

const char* const kProducts[] = {"LQ310",  "LQ311", "LQ310B", "LQ313",
                                 "LQ4720", "LQ535", "LQ6000", "LQ999"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ByteSource source(data, size);
    ManualClock clock;
    SimulatedHidBackend backend(clock);
    backend.SetLatencyMs(0);
    // The first input byte picks the product, wrapped by the table size: byte 10 gives 10 % 8 = 2,
    // "LQ310B".
    SimulatedInstrument& sim = backend.Add(kProducts[source.Take() % std::size(kProducts)]);
    sim.OnInputReport = [&source](std::uint8_t, std::span<std::uint8_t> reply) {
        // subspan(1) leaves each reply's first byte untouched; only the bytes after it come from
        // the input.
        source.Fill(reply.subspan(1));
    };

    DeviceLink link(backend, clock);
    DeviceState state;
    state.DataFolder = std::filesystem::temp_directory_path();
    UnattendedUi ui(clock);
    // The process id in the name keeps fuzzing processes that run side by side from writing to the
    // same file.
    ui.file = std::filesystem::temp_directory_path() /
              ("quorvel-fuzz-" + std::to_string(::getpid()) + ".LQRec");
    DeviceController controller(link, state, clock, ui, ui.steps);

    // The download timer and the receive handler run only after both the connect and the download
    // report Done.
    if (controller.OnConnect() == CommandResult::Done &&
        controller.OnDataDownload() == CommandResult::Done) {
        controller.OnTimer(TimerDownload);
        controller.OnRecvTestData();
    }
    // The poll and lamp timers run on every input, whatever the connect and download returned.
    controller.OnTimer(TimerPoll);
    controller.OnTimer(TimerLamp);
    std::error_code ignored;
    // The error_code overload means a file that was never created makes no exception.
    std::filesystem::remove(ui.file, ignored);
    return 0;
}
