#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// The rules of the run statistics over plain series, one value per sample in
// time order. A NaN (or any non-finite value) stands for an empty cell: it is
// left out of every figure, never counted as out of a limit, and ends an
// excursion. Nothing here throws or returns a non-finite number.

// Count, extremes, mean and sample standard deviation of the finite values.
struct Moments
{
    int count = 0;   // finite values
    int missing = 0; // empty or non-finite values left out
    double min = 0;  // meaningful only when count > 0
    double max = 0;
    int minIndex = -1; // first occurrence, index into the series; -1 when count == 0
    int maxIndex = -1;
    std::optional<double> mean; // empty when count == 0
    std::optional<double> sd;   // n - 1 in the denominator; empty when count < 2
};
Moments ComputeMoments(std::span<const double> values);

// ΔH = 83.144 kJ/mol over R = 8.3144 J/(mol·K) gives ΔH/R = 10000 K.
inline constexpr double kDefaultActivationEnergyKJ = 83.144;
inline constexpr double kGasConstant = 8.3144; // J/(mol·K)

enum class TemperatureScale
{
    Celsius,
    Fahrenheit
};

// Mean kinetic temperature of equally spaced temperatures in `scale`, in the
// same scale. Empty when no value is finite, when the activation energy
// (kJ/mol) is not a positive finite number, or when a value lies at or below
// absolute zero.
std::optional<double>
MeanKineticTemperature(std::span<const double> values, TemperatureScale scale,
                       double activationEnergyKJ = kDefaultActivationEnergyKJ);

enum class LimitKind
{
    Low,
    High
};

// How a sample compares with a limit, as the reading display raises its
// alarms: at or beyond the limit is out, except where `strict` (CO2), where
// only strictly above is.
struct LimitRule
{
    LimitKind kind = LimitKind::High;
    double value = 0;
    bool strict = false;
};
bool IsOut(double value, const LimitRule& rule);

// Runs of consecutive out samples, by index.
struct Excursions
{
    int events = 0;
    int samplesOut = 0;
    int longestSamples = 0;  // samples of the longest event
    int firstStart = -1;     // index where the first event starts; -1 for none
    int lastStart = -1;      // index where the last event starts
    std::vector<int> starts; // every event's first index, ascending
    std::vector<int> lengths;
};
Excursions FindExcursions(std::span<const double> values, const LimitRule& rule);

// A step between consecutive sample times longer than 1.5 intervals. `after`
// is the index of the sample before the step.
struct TimeGap
{
    int after = 0;
    std::int64_t seconds = 0;
};
// Times ascend; an interval of 0 or less finds no gap.
std::vector<TimeGap> FindGaps(std::span<const std::int64_t> times, std::int64_t intervalSeconds);
// Samples present over the samples the interval expects between the first and
// last time, both included: 0 for no sample, 1 for one sample or no interval.
double Coverage(int present, std::span<const std::int64_t> times, std::int64_t intervalSeconds);
