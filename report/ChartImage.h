#pragma once

#include "analysis/RunStats.h"
#include "display/DisplayChannels.h"
#include "model/AtomicFile.h"

#include <array>
#include <filesystem>
#include <string>

class RecordSession;

enum class ChartImageKind
{
    None,
    Png,
    Svg,
    Pdf
};

// By the name's extension, case ignored; None for any other.
ChartImageKind ChartImageKindOf(const std::filesystem::path& path);

struct ChartImageRequest
{
    // The record with its range and statistics (bands, limits); read during the call only.
    const RecordSession* session = nullptr;
    std::array<bool, kDisplayChannels> boxes{true, true, true, true, true, true, true, true};
    std::string title; // the line above the chart
    int width = 1200;  // pixels (PNG), or points at 96 per inch (SVG, PDF)
    int height = 760;  // the same; grown where the chart's panes need room for their titles
};

// The chart of the session's range in the print look (white, print colours,
// no read-out) with a title line, axis titles with units, excursion bands and
// a legend of curves, limits and bands, as a PNG, an SVG or a one-page PDF by
// `kind`. Replaces `target` through AtomicFile; the
// result says why it failed. GUI thread only (fonts).
WriteResult SaveChartImage(const std::filesystem::path& target, ChartImageKind kind,
                           const ChartImageRequest& request);
