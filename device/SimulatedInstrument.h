#pragma once

#include "device/Clock.h"
#include "device/Reports.h"
#include "model/TestParam.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

// One virtual instrument of the family, answering reports 1 to 8 as a real
// one does. Its blocks are kept in host order and converted at the wire.
class SimulatedInstrument
{
public:
    SimulatedInstrument(std::string product, std::string path, Clock& clock);

    const std::string& Product() const { return m_product; }
    const std::string& Path() const { return m_path; }
    // The model the product string names (0 for an unknown one); it decides
    // the wire order and the sample packing.
    int Model() const { return m_model; }

    // Instrument state, freely changed by tests.
    TestParam Setting{};
    TestParam Record{};
    std::uint8_t ParamFlags = 0;
    bool Recording = false;
    std::vector<std::uint8_t> Samples; // packed, as the pages serve them
    bool ProductReadable = true;
    std::int16_t TzBias = 0; // last bias received by report 1 (models 6 and 7)

    // Replaces the recorded run by `count` plausible samples of the model.
    void SetRecordedRun(int count);
    // Forgets every parameter and run, as a new instrument.
    void MakeBlank();
    // The button on the instrument: starts a run with the setting block. The
    // run takes its first sample at once and one more every interval of the
    // clock, up to TotalRec, where it ends by itself; the status, the record
    // block and the pages show the samples taken so far.
    void PressButton();
    // Brings the running run up to the clock (every report does this first).
    void CatchUp();
    // Instrument clock as report 5 carries it (local time for models 6 and 7).
    std::uint32_t InstrumentClock() const;

    // Fault injection.
    int WrongChunkReplies = 0; // next parameter replies carry chunk number 7
    int BlankPageReplies = 0;  // next page replies are sixty 0xFF bytes
    // Called with every report before it is handled (output) or after its
    // reply is built (input); the reply may be changed in place.
    std::function<void(std::uint8_t id, std::span<const std::uint8_t> report)> OnOutputReport;
    std::function<void(std::uint8_t id, std::span<std::uint8_t> reply)> OnInputReport;

    // Counters, for tests.
    int StopReports = 0;
    int TimeReports = 0;
    int ParamWrites = 0;
    int PageRequests = 0;
    std::vector<std::uint8_t> LastTimeReport;

    // The wire side; false when the report is not one the instrument knows.
    bool HandleOutput(std::span<const std::uint8_t> report);
    bool HandleInput(std::span<std::uint8_t> report);
    // A new handle: the parameter replies start again at chunk 0.
    void ResetExchange() { m_nextChunk = 0; }

private:
    void FillStatus(std::span<std::uint8_t> reply) const;
    void FillParams(const TestParam& block, ReportId id, std::span<std::uint8_t> reply);
    bool TakeParamChunk(std::span<const std::uint8_t> report);
    void FillPage(std::span<std::uint8_t> reply);
    void StopRun();
    int SamplesTaken() const;

    std::string m_product;
    std::string m_path;
    Clock& m_clock;
    int m_model = 0;
    std::int64_t m_clockOffset = 0;
    std::int64_t m_runStartTick = 0;
    ParamStream m_pendingParams{};
    bool m_haveChunk0 = false;
    int m_page = 0;
    int m_nextChunk = 0;
};

// Packs plausible samples of a model (3-byte layout for model 0).
std::vector<std::uint8_t> MakeSampleRun(int model, int count);
