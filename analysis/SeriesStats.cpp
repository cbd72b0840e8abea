#include "analysis/SeriesStats.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

constexpr double kZeroCelsiusInKelvin = 273.15;

double ToKelvin(double t, TemperatureScale scale)
{
    const double celsius = scale == TemperatureScale::Fahrenheit ? (t - 32.0) / 1.8 : t;
    return celsius + kZeroCelsiusInKelvin;
}

double FromKelvin(double k, TemperatureScale scale)
{
    const double celsius = k - kZeroCelsiusInKelvin;
    return scale == TemperatureScale::Fahrenheit ? celsius * 1.8 + 32.0 : celsius;
}

} // namespace

Moments ComputeMoments(std::span<const double> values)
{
    Moments m;
    double sum = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const double v = values[i];
        if (!std::isfinite(v)) {
            ++m.missing;
            continue;
        }
        if (m.count == 0 || v < m.min) {
            m.min = v;
            m.minIndex = static_cast<int>(i);
        }
        if (m.count == 0 || v > m.max) {
            m.max = v;
            m.maxIndex = static_cast<int>(i);
        }
        sum += v;
        ++m.count;
    }
    if (m.count == 0) {
        return m;
    }
    // Rounding can put the quotient a hair outside the extremes of equal values.
    const double mean = std::clamp(sum / m.count, m.min, m.max);
    m.mean = mean;
    if (m.count < 2) {
        return m;
    }
    // Second pass about the mean: no cancellation for large, close values.
    double squares = 0;
    for (const double v : values) {
        if (std::isfinite(v)) {
            squares += (v - mean) * (v - mean);
        }
    }
    const double sd = std::sqrt(squares / (m.count - 1));
    if (std::isfinite(sd)) {
        m.sd = sd;
    }
    return m;
}

std::optional<double> MeanKineticTemperature(std::span<const double> values, TemperatureScale scale,
                                             double activationEnergyKJ)
{
    if (!std::isfinite(activationEnergyKJ) || activationEnergyKJ <= 0) {
        return std::nullopt;
    }
    const double a = activationEnergyKJ * 1000.0 / kGasConstant; // ΔH/R in kelvin
    // Each term is e^(-a/T); they are summed relative to the largest exponent
    // so that cold runs do not underflow to a sum of zero.
    std::vector<double> exponents;
    exponents.reserve(values.size());
    double lo = 0;
    double hi = 0;
    for (const double v : values) {
        if (!std::isfinite(v)) {
            continue;
        }
        const double k = ToKelvin(v, scale);
        if (!(k > 0)) {
            return std::nullopt;
        }
        if (exponents.empty()) {
            lo = hi = k;
        }
        lo = std::min(lo, k);
        hi = std::max(hi, k);
        exponents.push_back(-a / k);
    }
    if (exponents.empty()) {
        return std::nullopt;
    }
    const double top = *std::max_element(exponents.begin(), exponents.end());
    // A run repeats few values (whole tenths), so each distinct term's
    // exponential is worked out once; the sum adds the same terms in the
    // same order as before, so the figure is the same to the last bit.
    struct Term
    {
        double x = std::numeric_limits<double>::quiet_NaN(); // never equal: empty
        double e = 0;
    };
    std::array<Term, 1024> terms{};
    double sum = 0;
    for (const double x : exponents) {
        const auto bits = std::bit_cast<std::uint64_t>(x);
        Term& term = terms[static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ull) >> 54)];
        if (!(term.x == x)) {
            term = {x, std::exp(x - top)};
        }
        sum += term.e;
    }
    // ln of the mean with equal weights; sum >= 1 since the top term is e^0.
    const double logMean = top + std::log(sum) - std::log(static_cast<double>(exponents.size()));
    double kelvin = -a / logMean;
    if (!std::isfinite(kelvin)) {
        return std::nullopt;
    }
    // The MKT is a mean of the temperatures: never outside their extremes, and,
    // where e^(-a/T) is convex (T < a/2, any real run), never below their
    // arithmetic mean. Clamping only removes the last bits of rounding.
    double floor = lo;
    if (hi < a / 2) {
        double total = 0;
        for (const double v : values) {
            if (std::isfinite(v)) {
                total += ToKelvin(v, scale);
            }
        }
        floor = std::clamp(total / static_cast<double>(exponents.size()), lo, hi);
    }
    kelvin = std::clamp(kelvin, floor, hi);
    const double result = FromKelvin(kelvin, scale);
    return std::isfinite(result) ? std::optional<double>(result) : std::nullopt;
}

bool IsOut(double value, const LimitRule& rule)
{
    if (!std::isfinite(value)) {
        return false;
    }
    if (rule.kind == LimitKind::Low) {
        return value <= rule.value;
    }
    return rule.strict ? value > rule.value : value >= rule.value;
}

Excursions FindExcursions(std::span<const double> values, const LimitRule& rule)
{
    Excursions e;
    int run = 0;
    auto close = [&e, &run] {
        if (run > 0) {
            e.lengths.push_back(run);
            e.longestSamples = std::max(e.longestSamples, run);
            run = 0;
        }
    };
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (!IsOut(values[i], rule)) {
            close();
            continue;
        }
        if (run == 0) {
            e.starts.push_back(static_cast<int>(i));
        }
        ++run;
        ++e.samplesOut;
    }
    close();
    e.events = static_cast<int>(e.starts.size());
    if (e.events > 0) {
        e.firstStart = e.starts.front();
        e.lastStart = e.starts.back();
    }
    return e;
}

std::vector<TimeGap> FindGaps(std::span<const std::int64_t> times, std::int64_t intervalSeconds)
{
    std::vector<TimeGap> gaps;
    if (intervalSeconds <= 0) {
        return gaps;
    }
    for (std::size_t i = 1; i < times.size(); ++i) {
        const std::int64_t step = times[i] - times[i - 1];
        // step > 1.5 * interval, in whole numbers.
        if (2 * step > 3 * intervalSeconds) {
            gaps.push_back({static_cast<int>(i - 1), step});
        }
    }
    return gaps;
}

double Coverage(int present, std::span<const std::int64_t> times, std::int64_t intervalSeconds)
{
    if (present <= 0 || times.empty()) {
        return 0;
    }
    if (intervalSeconds <= 0) {
        return 1;
    }
    const std::int64_t span = std::max<std::int64_t>(0, times.back() - times.front());
    const double expected = static_cast<double>(span / intervalSeconds + 1);
    return static_cast<double>(present) / expected;
}
