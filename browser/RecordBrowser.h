#pragma once

#include "display/BrowseRange.h"
#include "display/DisplayChannels.h"
#include "display/RecordTable.h"
#include "display/TrendFeed.h"
#include "model/ParamTexts.h"
#include "model/TestRecord.h"

#include <array>
#include <optional>
#include <string>

// What the record browser shows of one record, without any widget: the
// channel list, the data and parameter lists, the chart feed, the status
// text and the zoom results. The record is borrowed until the next
// LoadRecord; the channel texts live as long as the browser.
class RecordBrowser
{
public:
    // A null record is ignored.
    void LoadRecord(const TestRecord* record);
    // Samples with from <= t <= to; -1 leaves an end open.
    void FillRecords(std::int64_t fromTime, std::int64_t toTime);
    // Runs the Browse button for the panel's inputs; returns the range used,
    // whose ends the panel shows for "Forward" days and months.
    BrowseRange Browse(const BrowseInput& input, std::int64_t now);

    const TestRecord* Record() const { return m_record; }
    int DeviceType() const { return m_deviceType; }
    const ChannelList& Channels() const { return m_channels; }
    const ChannelTexts& Texts() const { return m_texts; }
    int TotalRecords() const { return m_totalRecords; }
    int ShownRecords() const { return m_data.RowCount(); }
    const RecordTable& Data() const { return m_data; }
    const ParamTable& Params() const { return m_params; }
    const ParamTexts& ParamTextsOfRecord() const { return m_paramTexts; }
    const TrendFeed& Feed() const { return m_feed; }
    const std::array<ValueRange, kDisplayChannels>& Ranges() const { return m_feed.ranges; }
    std::string StatusText() const;
    const std::string& RangeText() const { return m_rangeText; }
    // What the list and chart say while a shown record has no sample in the
    // range; empty otherwise.
    std::string EmptyRangeText() const;

    // Zoom selector changes; nothing while no sample is shown.
    std::optional<XView> XZoom(int entry) const;
    std::optional<std::array<YScale, 3>> YZoom(int entry) const;

    // The last export file of this record; cleared by LoadRecord.
    std::string exportPath;

private:
    const TestRecord* m_record = nullptr;
    int m_deviceType = 0;
    int m_totalRecords = 0;
    ChannelList m_channels;
    ChannelTexts m_texts = ChannelTexts::Initial();
    ParamTexts m_paramTexts;
    RecordTable m_data;
    ParamTable m_params;
    TrendFeed m_feed;
    std::string m_rangeText;
    std::string m_titleText;
};
