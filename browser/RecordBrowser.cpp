/*
 * Derives what the browser shows from a borrowed record. LoadRecord sets the device type, channels
 * and parameter texts before the fill that uses them. Each fill rebuilds the data table and trend
 * feed for a time range, and the zoom calls read the current feed.
 */
#include "browser/RecordBrowser.h"

#include "model/ParamRows.h"

void RecordBrowser::LoadRecord(const TestRecord* record)
{
    if (record == nullptr) {
        return;
    }
    m_deviceType = record->DeviceType;
    m_channels = BuildChannelList(m_deviceType);
    exportPath.clear();
    m_paramTexts = FormatParams(&record->Header.Param, m_deviceType);
    m_params = ParamTable(ParamListLines(m_paramTexts, m_deviceType));
    m_record = record;
    m_totalRecords = record->SampleCount();
    // Records the whole-range text here because the fill below selects every sample.
    m_rangeText = BrowseAll().text;
    m_titleText = TitleText(m_paramTexts.SerialText, m_paramTexts.NameText);
    FillRecords(kOpenEnd, kOpenEnd);
}

void RecordBrowser::FillRecords(std::int64_t fromTime, std::int64_t toTime)
{
    // No record or no samples: the table is rebuilt with no range. The feed keeps only its stored
    // value ranges, so Y scales survive an empty fill.
    if (m_record == nullptr || m_totalRecords < 1) {
        // The list keeps the columns (with their first titles) and loses its rows.
        m_data = RecordTable(m_record, {}, InitialColumns(m_deviceType));
        m_feed = TrendFeed{.ranges = m_feed.ranges};
        return;
    }
    std::vector<ListColumn> columns =
        SetValueColumnTitles(m_deviceType, m_record->Header.Param, m_texts);
    const SampleRange range = SelectSamples(*m_record, fromTime, toTime);
    m_data = RecordTable(m_record, range, std::move(columns));
    // The previous ranges go in so the feed can carry them forward.
    m_feed = ComputeTrendFeed(*m_record, range, m_texts, m_feed.ranges);
}

BrowseRange RecordBrowser::Browse(const BrowseInput& input, std::int64_t now)
{
    BrowseRange range = ::Browse(input, now);
    m_rangeText = range.text;
    FillRecords(range.from, range.to);
    return range;
}

std::string RecordBrowser::StatusText() const
{
    return ::StatusText(m_titleText, m_totalRecords, m_rangeText, ShownRecords());
}

std::string RecordBrowser::EmptyRangeText() const
{
    if (m_record == nullptr || ShownRecords() > 0) {
        return {};
    }
    return NoSamplesText(*m_record);
}

std::optional<XView> RecordBrowser::XZoom(int entry) const
{
    // Without shown samples there is no span or range to zoom, so the entry is ignored.
    if (ShownRecords() == 0) {
        return std::nullopt;
    }
    return ::XZoom(m_feed.x.span, entry);
}

std::optional<std::array<YScale, 3>> RecordBrowser::YZoom(int entry) const
{
    if (ShownRecords() == 0) {
        return std::nullopt;
    }
    return ::YZoom(m_feed.ranges, entry);
}
