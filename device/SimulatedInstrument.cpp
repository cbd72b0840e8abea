/*
 * Emulates one instrument for the simulated backend: a setting block, a record block, the recorded
 * sample bytes and the parameter flags, all public so tests can set them. Samples come from
 * MakeSampleRun, which packs the smooth curves of ReadingAt into each model's layout, so a run of
 * n samples always has the same bytes. A running recording is not advanced by a timer. Instead,
 * CatchUp works out from the clock how many samples should exist whenever a report arrives, and
 * rebuilds the run at that length. HandleOutput and HandleInput dispatch on the report ID in the
 * first byte, and the Fill helpers encode status, parameter chunks and sample pages from the
 * current state.
 */
#include "device/SimulatedInstrument.h"

#include "device/ModelIdentify.h"
#include "device/Reports.h"
#include "model/DeviceModel.h"
#include "model/DeviceStatus.h"
#include "model/TestRecord.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;
constexpr int kDefaultRun = 500;

// Scales, rounds to the nearest integer and clamps into the field's range. For example, 21.04 °C
// passed as 61.04 with scale 10 gives lround(610.4) = 610.
int Raw(double value, double scale, int low, int high)
{
    return std::clamp(static_cast<int>(std::lround(value * scale)), low, high);
}

void PutLE16(std::uint8_t* p, int v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

// Packs two 12-bit values into three bytes: both low bytes first, then one byte of high nibbles,
// temperature in the low nibble and humidity in the high one. For 21 °C and 50 %, t = 610 = 0x262
// and h = 500 = 0x1F4, giving 0x62, 0xF4, 0x12.
void PackTempHumi(std::uint8_t* p, double celsius, double rh)
{
    const int t = Raw(celsius + 40, 10, 0, 0xFFF);
    const int h = Raw(rh, 10, 0, 0xFFF);
    p[0] = static_cast<std::uint8_t>(t);
    p[1] = static_cast<std::uint8_t>(h);
    p[2] = static_cast<std::uint8_t>(((t >> 8) & 0x0F) | (((h >> 8) & 0x0F) << 4));
}

// Smooth daily-looking curves with a little short-period ripple.
struct Reading
{
    double temp, humi, press, diffP, noise, sound, co2;
};

// `i` is the sample index in MakeSampleRun and a clock-derived phase in FillStatus; temperature
// and humidity repeat every 288 units. At i = 0 the values are 21, 65, 1013.2, 1.5, 48, 55 and
// 650.
Reading ReadingAt(double i)
{
    return {21 + 4 * std::sin(kTwoPi * i / 288) + 0.4 * std::sin(i / 7),
            50 + 15 * std::cos(kTwoPi * i / 288),
            1013.2 + 2.5 * std::sin(i / 100),
            1.5 + 0.5 * std::sin(i / 30),
            48 + 6 * std::sin(i / 11),
            55 + 15 * std::fabs(std::sin(i / 23)),
            650 + 250 * std::sin(i / 50)};
}

// The serial is cut to the field size and zero-padded; when it fills the field, no terminating
// zero remains.
void SetText(TestParam& p, const char* serial, std::u16string_view name)
{
    std::memset(p.SerialNo, 0, sizeof p.SerialNo);
    std::memcpy(p.SerialNo, serial, std::min(std::strlen(serial), sizeof p.SerialNo));
    SetTestName(p, name);
}

} // namespace

std::vector<std::uint8_t> MakeSampleRun(int model, int count)
{
    const std::size_t b = BytesPerSample(model);
    // A negative count gives an empty vector and skips the loop.
    std::vector<std::uint8_t> out(static_cast<std::size_t>(std::max(count, 0)) * b);
    // Every sample depends only on its index, so rebuilding a longer run leaves the earlier
    // samples unchanged.
    for (int i = 0; i < count; ++i) {
        std::uint8_t* p = out.data() + static_cast<std::size_t>(i) * b;
        const Reading r = ReadingAt(i);
        // Packed temperature and humidity take bytes 0..2, and the models with more channels add
        // little-endian 16-bit fields at 3, 5 and 7. Single-channel models put one 16-bit value at
        // 0.
        switch (model) {
        case DeviceLQ310B:
            PutLE16(p, Raw(r.temp + 40, 10, 0, 0xFFFF));
            break;
        case DeviceLQ535:
            PutLE16(p, Raw(r.sound, 10, 0, 0xFFFF));
            break;
        case DeviceLQ313:
            PackTempHumi(p, r.temp, r.humi);
            PutLE16(p + 3, Raw(r.press, 10, 0, 0xFFFF));
            break;
        case DeviceLQ6000:
            PackTempHumi(p, r.temp, r.humi);
            PutLE16(p + 3, Raw(r.co2, 1, 0, 0xFFFF));
            break;
        case DeviceLQ4720:
            PackTempHumi(p, r.temp, r.humi);
            PutLE16(p + 3, Raw(r.press, 10, 0, 0xFFFF));
            // Differential pressure is the one signed field; it is clamped to the int16 range
            // before its low 16 bits are stored.
            PutLE16(p + 5, Raw(r.diffP, 100, -32768, 32767));
            PutLE16(p + 7, Raw(r.noise, 10, 0, 0xFFFF));
            break;
        default:
            PackTempHumi(p, r.temp, r.humi);
            break;
        }
    }
    return out;
}

SimulatedInstrument::SimulatedInstrument(std::string product, std::string path, Clock& clock)
    : m_product(std::move(product)), m_path(std::move(path)), m_clock(clock),
      m_model(IdentifyModel(m_product))
{
    TestParam& s = Setting;
    s.Address = 1;
    SetText(s, "SIM0001", u"Simulated run");
    // The capacity is 2000 or the model's maximum, whichever is smaller.
    s.TotalRec = static_cast<std::uint16_t>(std::min(2000, MaxTestRec(m_model)));
    s.Interval = 10;
    s.WorkLed = 5;
    s.AlarmMode = 1;
    s.StartMode = 0;
    if (m_model == DeviceLQ535) {
        s.AlarmLow = 400;  // 40 dB
        s.AlarmHigh = 850; // 85 dB
    } else {
        s.AlarmLow = 300;  // -10 C
        s.AlarmHigh = 800; // 40 C
        s.HumiAlarmLow = 200;
        s.HumiAlarmHigh = 800;
    }
    if (m_model == DeviceLQ6000) {
        SetCo2Alarm(s, 1000);
    }
    if (m_model == DeviceLQ4720) {
        SetFlowParams(&s, 0.25f, 1.5f, -0.125f);
    }
    // The setting is dated three days before the clock's present time, and the recorded run starts
    // 60 s after that.
    const auto now = static_cast<std::uint32_t>(m_clock.UtcSeconds());
    s.SettingTime = now - 3 * 86400;
    ParamFlags = kParamFlagSetting;
    // Record copies Setting, so the recorded run carries the same serial, name and alarms; a
    // finished 500-sample run is then put in place.
    Record = Setting;
    Record.StartTime = s.SettingTime + 60;
    SetRecordedRun(kDefaultRun);
}

void SimulatedInstrument::SetRecordedRun(int count)
{
    Samples = MakeSampleRun(m_model, count);
    // A negative count stores 0 samples.
    Record.TestRec = static_cast<std::uint16_t>(std::max(count, 0));
    // The capacity never ends up below the samples held: SetRecordedRun(2500) with TotalRec 2000
    // raises TotalRec to 2500.
    if (Record.TotalRec < Record.TestRec) {
        Record.TotalRec = Record.TestRec;
    }
    // Runs of more than 100 samples are marked as having a high alarm.
    Record.IsHighAlarm = count > 100 ? 1 : 0;
    ParamFlags |= kParamFlagRecord;
    // Any recording in progress ends here, which is how CatchUp and StopRun finish a run.
    Recording = false;
}

void SimulatedInstrument::MakeBlank()
{
    // Both blocks are value-initialised and the flags cleared, so status then reports no record
    // block and a count of 0.
    Setting = TestParam{};
    Record = TestParam{};
    Samples.clear();
    ParamFlags = 0;
    Recording = false;
}

void SimulatedInstrument::PressButton()
{
    // A new run takes the current setting, starts now with no samples, and keeps running until
    // CatchUp finds it full or a stop report arrives.
    Record = Setting;
    Record.StartTime = static_cast<std::uint32_t>(m_clock.UtcSeconds());
    Record.TestRec = 0;
    Samples.clear();
    ParamFlags |= kParamFlagRecord;
    Recording = true;
    m_runStartTick = m_clock.TickMs();
}

int SimulatedInstrument::SamplesTaken() const
{
    // An interval of at least one second keeps the division defined.
    const std::int64_t interval = std::max<std::int64_t>(IntervalSeconds(Record), 1);
    // One sample exists as soon as the run starts. With a 10 s interval and 25 s elapsed, 25 / 10
    // + 1 = 3. The result is then clamped to the capacity.
    const std::int64_t taken = (m_clock.TickMs() - m_runStartTick) / 1000 / interval + 1;
    return static_cast<int>(std::clamp<std::int64_t>(taken, 0, Record.TotalRec));
}

void SimulatedInstrument::CatchUp()
{
    if (!Recording) {
        return;
    }
    const int taken = SamplesTaken();
    // The samples are rebuilt only when the count has changed.
    if (taken != Record.TestRec) {
        Samples = MakeSampleRun(m_model, taken);
        Record.TestRec = static_cast<std::uint16_t>(taken);
    }
    // A full instrument stops by itself, as a real one does.
    if (taken >= Record.TotalRec) {
        // With TotalRec 0, the first CatchUp stops the run at once with no samples.
        SetRecordedRun(taken);
    }
}

void SimulatedInstrument::StopRun()
{
    if (!Recording) {
        return;
    }
    // Freezes the run at the count reached now; a stop while idle changes nothing.
    SetRecordedRun(SamplesTaken());
}

std::uint32_t SimulatedInstrument::InstrumentClock() const
{
    // m_clockOffset holds how far the last set-time report moved the clock, so the instrument
    // clock runs on from the time it was given.
    std::int64_t t = m_clock.UtcSeconds() + m_clockOffset;
    // Models carrying a zone bias keep local time; the others report the offset UTC.
    if (CarriesZoneBias(m_model)) {
        t -= TzBias; // UTC = local + bias
    }
    return static_cast<std::uint32_t>(t);
}

bool SimulatedInstrument::HandleOutput(std::span<const std::uint8_t> report)
{
    // A report that is too short is refused before CatchUp or the hook runs.
    if (report.size() < kShortReportBytes) {
        return false;
    }
    // Bringing the run up to date first lets a stop freeze the count reached by now.
    CatchUp();
    const std::uint8_t id = report[0];
    // The hook sees every report that is long enough, including IDs refused below.
    if (OnOutputReport) {
        OnOutputReport(id, report);
    }
    switch (id) {
    case ReportSetTime: {
        const SetTimeFields f = DecodeSetTime(report, m_model);
        // Stored as a difference from the simulated UTC: a requested time 1000 s ahead gives an
        // offset of 1000, and the clock stays 1000 s ahead.
        m_clockOffset = static_cast<std::int64_t>(f.utcSeconds) - m_clock.UtcSeconds();
        if (f.carriesBias) {
            TzBias = f.tzBiasMinutes;
        }
        // Keeps the report's bytes, up to the set-time report's length, for tests to inspect.
        LastTimeReport.assign(report.begin(), report.begin() + ReportLength(ReportSetTime));
        ++TimeReports;
        return true;
    }
    case ReportWriteParams:
        // A write-parameters report shorter than its full length is refused.
        return report.size() >= ReportLength(ReportWriteParams) && TakeParamChunk(report);
    case ReportStop:
        ++StopReports;
        StopRun();
        return true;
    case ReportRequestPage:
        // Only the page number is stored; its data goes out in the next page input report.
        m_page = DecodeRequestPage(report);
        ++PageRequests;
        return true;
    default:
        // An unknown ID returns false, which the backend reports as a refused report.
        return false;
    }
}

// Chunk 0 is kept until chunk 1 completes the block; a chunk 1 without its
// chunk 0, or any other number, is accepted and ignored.
bool SimulatedInstrument::TakeParamChunk(std::span<const std::uint8_t> report)
{
    const ParamChunk chunk = DecodeParamChunk(report);
    if (chunk.number == 0) {
        // A second chunk 0 before chunk 1 overwrites the pending bytes.
        PlaceChunk(m_pendingParams, chunk);
        m_haveChunk0 = true;
        return true;
    }
    if (chunk.number != 1 || !m_haveChunk0) {
        return true;
    }
    PlaceChunk(m_pendingParams, chunk);
    m_haveChunk0 = false;
    // The completed block replaces the whole setting.
    Setting = ParamsFromWire(m_pendingParams, ReportWriteParams, m_model);
    ParamFlags |= kParamFlagSetting;
    ++ParamWrites;
    // A nonzero start mode starts a run right away, copying the new setting into the record block.
    if (Setting.StartMode != 0) {
        PressButton();
    }
    return true;
}

bool SimulatedInstrument::HandleInput(std::span<std::uint8_t> report)
{
    // Input replies need the full report size.
    if (report.size() < kReportBytes) {
        return false;
    }
    // Catching up first makes the status count and the pages reflect the samples taken by now.
    CatchUp();
    const std::uint8_t id = report[0];
    switch (id) {
    case ReportStatus:
        FillStatus(report);
        break;
    case ReportSettingParams:
        FillParams(Setting, ReportSettingParams, report);
        break;
    case ReportRecordParams:
        FillParams(Record, ReportRecordParams, report);
        break;
    case ReportPage:
        FillPage(report);
        break;
    default:
        return false;
    }
    // The hook runs only after a known report has been filled, so it sees the finished reply.
    if (OnInputReport) {
        OnInputReport(id, report);
    }
    return true;
}

void SimulatedInstrument::FillStatus(std::span<std::uint8_t> reply) const
{
    // Seconds of the UTC day divided by 300 give phases 0..288, so the status readings go through
    // one full temperature and humidity cycle per day.
    const double phase = static_cast<double>(m_clock.UtcSeconds() % 86400) / 300.0;
    const Reading r = ReadingAt(phase);
    DeviceStatus s{};
    s.Clock = InstrumentClock();
    // Without a record block the count reads 0, whatever TestRec holds.
    s.RecCount = (ParamFlags & kParamFlagRecord) ? Record.TestRec : 0;
    s.UnitFlags = Setting.UnitFlags;
    s.ParamFlags = ParamFlags;
    s.Recording = Recording ? 1 : 0;
    s.AlarmLow = Setting.AlarmLow;
    s.AlarmHigh = Setting.AlarmHigh;
    if (m_model == DeviceLQ535) {
        s.Reading = static_cast<std::uint16_t>(Raw(r.sound, 10, 0, 0xFFFF));
        // For this model the humidity alarm field carries two 0/1 bytes: whether unit flags are
        // set, and whether a noise level is set.
        const std::uint8_t level[2]{static_cast<std::uint8_t>(Setting.UnitFlags != 0 ? 1 : 0),
                                    static_cast<std::uint8_t>(NoiseLevelOf(Setting) != 0 ? 1 : 0)};
        std::memcpy(&s.HumiAlarmLow, level, 2);
    } else {
        s.Reading = static_cast<std::uint16_t>(Raw(r.temp + 40, 10, 0, 0xFFFF));
        s.Humi = static_cast<std::uint16_t>(Raw(r.humi, 10, 0, 0xFFFF));
        s.HumiAlarmLow = Setting.HumiAlarmLow;
        s.HumiAlarmHigh = Setting.HumiAlarmHigh;
    }
    if (m_model == DeviceLQ313 || m_model == DeviceLQ4720) {
        s.Press = static_cast<std::uint16_t>(Raw(r.press, 10, 0, 0xFFFF));
    }
    if (m_model == DeviceLQ4720) {
        s.DiffP = static_cast<std::int16_t>(Raw(r.diffP, 100, -32768, 32767));
        s.Noise = static_cast<std::uint16_t>(Raw(r.noise, 10, 0, 0xFFFF));
        s.Flow = 1234;
    }
    if (m_model == DeviceLQ6000) {
        // This model reuses the pressure field for CO2 and the noise field for its CO2 alarm.
        s.Press = static_cast<std::uint16_t>(Raw(r.co2, 1, 0, 0xFFFF));
        s.Noise = Co2AlarmOf(Setting);
    }
    EncodeStatus(reply, s, m_model);
}

void SimulatedInstrument::FillParams(const TestParam& block, ReportId id,
                                     std::span<std::uint8_t> reply)
{
    const ParamStream stream = ParamsToWire(block, id, m_model);
    // One toggle serves both setting and record replies: after the setting's chunk 0, the next
    // reply, even for the record block, is chunk 1.
    int chunk = m_nextChunk;
    m_nextChunk ^= 1;
    // A forced wrong reply carries chunk number 7 and undoes the toggle, so the next reply sends
    // the chunk this one skipped.
    if (WrongChunkReplies > 0) {
        --WrongChunkReplies;
        chunk = 7;
        m_nextChunk ^= 1;
    }
    EncodeParamChunk(reply, id, static_cast<std::uint8_t>(chunk), ChunkOf(stream, chunk));
}

void SimulatedInstrument::FillPage(std::span<std::uint8_t> reply)
{
    // Forced blank replies come first and leave the requested page number unchanged.
    if (BlankPageReplies > 0) {
        --BlankPageReplies;
        EncodePage(reply, {});
        return;
    }
    const std::size_t pageBytes = PageSampleBytes(m_model);
    // The last page may be partial, and pages past the end go out empty. If a page held 64 bytes
    // and Samples 100, page 1 would send bytes 64..99 and page 2 nothing.
    const std::size_t offset = static_cast<std::size_t>(m_page) * pageBytes;
    const std::span<const std::uint8_t> samples(Samples);
    EncodePage(reply, offset < samples.size()
                          ? samples.subspan(offset, std::min(pageBytes, samples.size() - offset))
                          : std::span<const std::uint8_t>{});
}
