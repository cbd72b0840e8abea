#pragma once

#include "analysis/SeriesStats.h"
#include "model/TestRecord.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// A study: several loggers placed around one space (a chamber, a truck, a
// warehouse) compared over one period on one channel. Pure computation, no
// Qt; any thread, one study at a time per object.
//
// Every value is the number the record list prints for the channel, the same
// number `stats` computes with, so a one-logger study agrees with `stats` to
// the last digit. Times are seconds since 1970 UTC.

// One logger of a study: its decoded record and where it came from.
struct StudyRecord
{
    std::string file;  // the path as the user named it (native bytes)
    std::string label; // the position the user gave it; empty for none
    TestRecord record;
};

struct StudyOptions
{
    // The list column's title before its parenthesis in the current edition
    // ("Temp", "Humi", "AP"; case ignored) or its place among the value
    // columns ("1", "2", ...); empty for the temperature.
    std::string channel;
    // Inclusive; without them the period is the loggers' common overlap.
    std::optional<std::int64_t> from;
    std::optional<std::int64_t> to;
    // In the study's unit.
    std::optional<double> low;
    std::optional<double> high;
    double activationEnergyKJ = kDefaultActivationEnergyKJ;
};

// One logger's figures over its samples in the period, in the study's unit.
struct LoggerFigures
{
    std::string label; // the position, else the test name, else the file name
    std::string file;  // as StudyRecord::file
    std::string model; // "LQ310"; empty for an unknown model
    std::string serial;
    std::int64_t intervalSeconds = 0;
    bool converted = false; // recorded in the other temperature scale
    int count = 0;          // samples with a value
    std::optional<double> min;
    std::optional<std::int64_t> minTime; // first occurrence
    std::optional<double> max;
    std::optional<std::int64_t> maxTime;
    std::optional<double> mean;
    std::optional<double> sd;  // n - 1; none for one sample
    std::optional<double> mkt; // the temperature channel only
    // Samples at or beyond each study limit times the interval; none without the limit.
    std::optional<std::int64_t> secondsLow;
    std::optional<std::int64_t> secondsHigh;
};

// A logger's samples in the period, in the study's unit; NaN for an empty cell.
struct LoggerSeries
{
    std::vector<std::int64_t> times; // ascending
    std::vector<double> values;
};

// A figure that belongs to one logger (an index into Study::loggers).
struct StudyMark
{
    int logger = -1;
    double value = 0;
    std::optional<std::int64_t> time;
};

struct StudySummary
{
    // Ties go to the earlier logger in the given order.
    std::optional<StudyMark> hot;  // highest max, at its time
    std::optional<StudyMark> cold; // lowest min, at its time
    std::optional<StudyMark> warmestMean;
    std::optional<StudyMark> coolestMean;
    // Highest mean minus lowest mean.
    std::optional<double> uniformity;
    // The largest difference between the loggers at one moment: at every
    // sample time of any logger, each logger's latest sample at or before it,
    // where every logger has one. The time is the first where it occurs.
    std::optional<double> maxSpread;
    std::optional<std::int64_t> maxSpreadTime;
    std::optional<StudyMark> leastStable; // largest sd
    // With limits: false when any logger has a value at or beyond one.
    std::optional<bool> pass;
};

struct Study
{
    int channel = 0;         // DisplayChannel
    std::string channelName; // "Temp"
    std::string unit;        // the first record's: "℃"
    bool temperature = false;
    int decimals = 1; // digits after the point of the list's cells
    std::int64_t from = 0;
    std::int64_t to = 0;
    std::optional<double> low;
    std::optional<double> high;
    std::vector<LoggerFigures> loggers; // in the given order
    std::vector<LoggerSeries> series;   // one per logger
    StudySummary summary;
};

enum class StudyProblem
{
    None,
    NoRecords,
    MissingChannel,   // `record` lacks the channel
    UnitMismatch,     // `record` is in `detail`, the first record in the study's unit
    NoOverlap,        // `record` starts after `other` ends
    NoSampleInPeriod, // `record`
    BadPeriod,        // the period ends before it begins
};

struct StudyOutcome
{
    std::optional<Study> study; // empty when there is a problem
    StudyProblem problem = StudyProblem::None;
    std::string record; // the record named, as its file name
    std::string other;
    std::string detail;

    // Why there is no study, in the current edition; empty when there is one.
    std::string Message() const;
};

StudyOutcome ComputeStudy(std::span<const StudyRecord> records, const StudyOptions& options);

// The list titles of the channels every record has ("Temp", "Humi", ...),
// in the first record's column order.
std::vector<std::string> CommonChannels(std::span<const StudyRecord> records);

// The label a logger gets without a position: its test name, else its file name.
std::string DefaultLabel(const StudyRecord& record);

// The band across the loggers: at every sample time of any logger where each
// has a value, the lowest and highest of their latest values and their mean.
// With `fromEachStart`, each logger's times count from its first sample in the
// period (seconds), so runs that started at different times line up.
struct StudyEnvelope
{
    std::vector<std::int64_t> times;
    std::vector<double> min;
    std::vector<double> max;
    std::vector<double> mean;
};
StudyEnvelope ComputeEnvelope(const Study& study, bool fromEachStart);
