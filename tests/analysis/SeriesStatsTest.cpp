/*
 * Checks the series functions ComputeMoments, MeanKineticTemperature, FindExcursions, FindGaps and
 * Coverage on plain vectors, using hand-worked answers. Throughout, NaN and ±infinity stand for
 * empty cells: they are left out and counted as missing. Figures that cannot be computed come back
 * as empty optionals, and the Mkt helper turns those into NaN so that isnan can test them.
 */
#include "analysis/SeriesStats.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Celsius MKT with the default activation energy unless given; NaN when there is no result.
double Mkt(const std::vector<double>& values, double kj = kDefaultActivationEnergyKJ)
{
    return MeanKineticTemperature(values, TemperatureScale::Celsius, kj).value_or(kNaN);
}

TEST(KnownAnswers, MeanSdAndMkt)
{
    const std::vector<double> run{2, 2, 5, 8, 8, 8, 8};
    const Moments m = ComputeMoments(run);
    EXPECT_NEAR(*m.mean, 5.857, 0.0005);
    EXPECT_NEAR(*m.sd, 2.854, 0.0005);
    EXPECT_NEAR(Mkt(run), 6.25, 0.005);

    // 20 and 30 give 26.26, above their mean of 25; a constant run gives back exactly its value.
    EXPECT_NEAR(Mkt({20, 30}), 26.26, 0.005);
    EXPECT_DOUBLE_EQ(Mkt({25, 25, 25, 25, 25, 25, 25}), 25.0);

    std::vector<double> warmEnd(15, 25.0);
    warmEnd.insert(warmEnd.end(), 5, 35.0);
    EXPECT_NEAR(Mkt(warmEnd), 28.60, 0.005);
}

// Exponential weighting can never fall below the arithmetic mean. The long run cycling through
// 20.0, 20.1 and 20.2 checks that rounding does not break this.
TEST(KnownAnswers, MktIsNeverBelowTheMean)
{
    const std::vector<std::vector<double>> runs{{25},      {25, 25, 25},    {2, 2, 5, 8, 8, 8, 8},
                                                {-30, 40}, {0.1, 0.2, 0.3}, {-80, -79.9}};
    for (const auto& run : runs) {
        SCOPED_TRACE(run.front());
        EXPECT_GE(Mkt(run), *ComputeMoments(run).mean);
    }
    // Many equal and near-equal values, where rounding alone could go below.
    std::vector<double> many;
    for (int i = 0; i < 32512; ++i) {
        many.push_back(20.0 + (i % 3) * 0.1);
    }
    EXPECT_GE(Mkt(many), *ComputeMoments(many).mean);
}

TEST(KnownAnswers, HighLimitEventsAndSamplesOut)
{
    const std::vector<double> run{7, 8, 9, 7, 9};
    // In 7, 8, 9, 7, 9, the run 8, 9 is one event and the final 9 is another, giving 2 events and
    // 3 samples out.
    const Excursions e = FindExcursions(run, {LimitKind::High, 8, false});
    EXPECT_EQ(e.events, 2);
    EXPECT_EQ(e.samplesOut, 3);
}

TEST(MomentsTest, EmptyAndNonFiniteValuesAreLeftOutAndCounted)
{
    const Moments none = ComputeMoments({});
    EXPECT_EQ(none.count, 0);
    EXPECT_FALSE(none.mean);
    EXPECT_FALSE(none.sd);
    EXPECT_EQ(none.minIndex, -1);

    const Moments allEmpty = ComputeMoments(std::vector<double>{kNaN, kNaN});
    EXPECT_EQ(allEmpty.count, 0);
    EXPECT_EQ(allEmpty.missing, 2);
    EXPECT_FALSE(allEmpty.mean);

    const Moments one = ComputeMoments(std::vector<double>{kNaN, 4.5});
    EXPECT_EQ(one.count, 1);
    EXPECT_EQ(one.missing, 1);
    EXPECT_EQ(*one.mean, 4.5);
    EXPECT_FALSE(one.sd) << "n - 1 = 0: no sample standard deviation";

    // The finite values are 3, 1, 5, 1, 5, with mean 3. Squared deviations sum to 16, and dividing
    // by n - 1 = 4 gives sd 2. Indexes refer to the full vector, so min is at 2 and max at 4.
    const Moments mixed = ComputeMoments(std::vector<double>{3, kInf, 1, -kInf, 5, kNaN, 1, 5});
    EXPECT_EQ(mixed.count, 5);
    EXPECT_EQ(mixed.missing, 3);
    EXPECT_EQ(mixed.min, 1);
    EXPECT_EQ(mixed.minIndex, 2) << "first occurrence";
    EXPECT_EQ(mixed.max, 5);
    EXPECT_EQ(mixed.maxIndex, 4);
    EXPECT_DOUBLE_EQ(*mixed.mean, 3.0);
    EXPECT_DOUBLE_EQ(*mixed.sd, std::sqrt(16.0 / 4));
}

TEST(MktTest, ScalesActivationEnergyAndBadInput)
{
    // 77 °F is 25 °C; the result comes back in the values' own scale.
    const std::vector<double> fahrenheit{68, 86}; // 20 and 30 °C
    // 68 and 86 ℉ are 20 and 30 ℃; the MKT is computed in kelvin and converted back to ℉.
    EXPECT_NEAR(*MeanKineticTemperature(fahrenheit, TemperatureScale::Fahrenheit),
                26.2599 * 1.8 + 32, 0.001);

    // A higher activation energy weighs the warm samples more.
    EXPECT_GT(Mkt({20, 30}, 120.0), Mkt({20, 30}));
    EXPECT_NEAR(Mkt({20, 30}, 1e-6), 2 / (1 / 293.15 + 1 / 303.15) - 273.15, 0.001)
        << "a tiny energy tends to the harmonic mean";

    // A zero, negative or NaN energy, an empty or all-empty run, or a value below absolute zero
    // all give no result.
    EXPECT_TRUE(std::isnan(Mkt({20, 30}, 0)));
    EXPECT_TRUE(std::isnan(Mkt({20, 30}, -83)));
    EXPECT_TRUE(std::isnan(Mkt({20, 30}, kNaN)));
    EXPECT_TRUE(std::isnan(Mkt({})));
    EXPECT_TRUE(std::isnan(Mkt({kNaN, kInf})));
    EXPECT_TRUE(std::isnan(Mkt({20, -300}))) << "below absolute zero";
    EXPECT_NEAR(Mkt({kNaN, 20, kInf, 30}), 26.26, 0.005) << "empty cells are left out";
    // Very cold runs do not underflow to a sum of zero.
    EXPECT_NEAR(Mkt({-270, -270}), -270, 1e-9);
}

// Expected excursions: longest is measured in samples, and firstStart and lastStart are sample
// indexes of event starts, -1 when there is none.
struct ExcursionCase
{
    const char* name;
    std::vector<double> values;
    LimitRule rule;
    int events;
    int samplesOut;
    int longest;
    int firstStart;
    int lastStart;
};

TEST(ExcursionsTest, CasesPerRule)
{
    const LimitRule high{LimitKind::High, 8, false};
    const LimitRule low{LimitKind::Low, 2, false};
    // The third field marks a strict rule, under which a value equal to the limit stays in.
    const LimitRule co2{LimitKind::High, 1000, true};
    // For example, low 2 over 3, 2, 1, 3, 2: indexes 1 and 2 are one event and index 4 is another,
    // giving 3 out, longest 2, starts at 1 and 4.
    const std::vector<ExcursionCase> cases{
        {"high: at the limit is out", {8, 8, 7}, high, 1, 2, 2, 0, 0},
        {"high: just below is in", {7.9, 7.9}, high, 0, 0, 0, -1, -1},
        {"low: at the limit is out", {3, 2, 1, 3, 2}, low, 2, 3, 2, 1, 4},
        {"low: above is in", {2.1, 50}, low, 0, 0, 0, -1, -1},
        {"co2: at the limit is in", {1000, 1000}, co2, 0, 0, 0, -1, -1},
        {"co2: strictly above is out", {999, 1001, 1000, 1001, 1002}, co2, 2, 3, 2, 1, 3},
        {"an empty cell is never out and ends an event", {9, kNaN, 9, 9}, high, 2, 3, 2, 0, 2},
        {"non-finite values are empty cells", {kInf, 9, -kInf}, high, 1, 1, 1, 1, 1},
        {"all out", {9, 9, 9, 9}, high, 1, 4, 4, 0, 0},
        {"nothing", {}, high, 0, 0, 0, -1, -1},
    };
    for (const ExcursionCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Excursions e = FindExcursions(c.values, c.rule);
        EXPECT_EQ(e.events, c.events);
        EXPECT_EQ(e.samplesOut, c.samplesOut);
        EXPECT_EQ(e.longestSamples, c.longest);
        EXPECT_EQ(e.firstStart, c.firstStart);
        EXPECT_EQ(e.lastStart, c.lastStart);
        EXPECT_EQ(static_cast<int>(e.starts.size()), c.events);
    }
}

// A step longer than 1.5 intervals is a gap, reported by the index it follows and its full length.
// For "two gaps", 1260 s at 60 s calls for 22 samples and only 4 are present, so coverage is 4/22.
TEST(GapsTest, StepsLongerThanOneAndAHalfIntervals)
{
    struct Case
    {
        const char* name;
        std::vector<std::int64_t> times;
        std::int64_t interval;
        std::vector<std::pair<int, std::int64_t>> gaps;
        double coverage;
    };
    const std::vector<Case> cases{
        {"even steps", {0, 60, 120, 180}, 60, {}, 1.0},
        {"1.5 intervals is not yet a gap", {0, 90, 150}, 60, {}, 3.0 / 3},
        {"longer is", {0, 60, 151, 211}, 60, {{1, 91}}, 4.0 / 4},
        {"two gaps", {0, 600, 660, 1260}, 60, {{0, 600}, {2, 600}}, 4.0 / 22},
        {"no interval", {0, 0, 0}, 0, {}, 1.0},
        {"one sample", {100}, 60, {}, 1.0},
        {"no sample", {}, 60, {}, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<TimeGap> gaps = FindGaps(c.times, c.interval);
        ASSERT_EQ(gaps.size(), c.gaps.size());
        for (std::size_t i = 0; i < gaps.size(); ++i) {
            EXPECT_EQ(gaps[i].after, c.gaps[i].first);
            EXPECT_EQ(gaps[i].seconds, c.gaps[i].second);
        }
        EXPECT_DOUBLE_EQ(Coverage(static_cast<int>(c.times.size()), c.times, c.interval),
                         c.coverage);
    }
    // The first argument is the count present, so 2 of 4 expected samples covers half.
    EXPECT_DOUBLE_EQ(Coverage(2, std::vector<std::int64_t>{0, 60, 120, 180}, 60), 0.5)
        << "a channel with empty cells covers less";
}

} // namespace
