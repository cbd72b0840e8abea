/*
 * Tests the parameter templates of this file's header. They turn an instrument's block into JSON
 * and read that text back. They apply a parsed template over a block, refusing what does not fit
 * with a message that names the field. They also fill running numbers into texts and find template
 * files in a folder by name. `Unusual` packs a block whose fields all differ from a new
 * instrument's, so the round trip can show any field that is lost.
 */
#include "live/ParamTemplate.h"

#include "model/DeviceModel.h"
#include "model/Texts.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>

namespace {

// A form where every field the model's dialog shows differs from a new
// instrument's, so a field that is not carried shows up as a difference.
TestParam Unusual(int model)
{
    // Starting from the model's own defaults means the fields set below are the only ones that
    // change. Any field the model lacks keeps a value the model accepts.
    SetParamForm f;
    LoadForm(DefaultBlock(model), model, f);
    f.address = 17;
    f.serial = u"SN-7";
    f.testName = u"冷库 A";
    f.totalRecText = "2000";
    f.intervalUnit = 1;
    f.interval = 30;
    f.workLed = 4;
    f.alarmMode = 2;
    f.tempUnit = 1;
    f.tempLow = -4;
    f.tempHigh = 140;
    f.humiLow = 20;
    f.humiHigh = 80;
    f.pressureUnit = 1;
    f.flowUnit = 1;
    f.flowA = 1500;
    f.flowB = -2500;
    f.flowC = 99999;
    f.co2High = 1500;
    f.noiseLow = 40;
    f.noiseHigh = 85;
    f.sampleLevel = 1;
    f.noiseLevel = 1;
    f.startMode = 1;
    TestParam block = DefaultBlock(model);
    // The third argument is the time zone bias written into the block; 0 here. The dialog tests
    // pass -480 and read it back from `TzBias`.
    PackForm(f, model, 0, block);
    return block;
}

// Splits text on '\n' with getline. A final newline adds no empty last line, so the count is the
// number of lines of text.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// gtest evaluates the streamed message only when the expectation fails, so
// `std::get<TemplateError>` runs only on a failed parse. On failure an empty `ParsedTemplate` is
// returned so the test carries on to report further differences.
ParsedTemplate Parsed(const std::string& json)
{
    auto parsed = ParseTemplate(json);
    EXPECT_TRUE(std::holds_alternative<ParsedTemplate>(parsed))
        << std::get<TemplateError>(parsed).Text() << "\n"
        << json;
    return std::holds_alternative<ParsedTemplate>(parsed) ? std::get<ParsedTemplate>(parsed)
                                                          : ParsedTemplate{};
}

TEST(ParamTemplate, EveryFieldOfEveryModelRoundTrips)
{
    // Fixes the edition so texts compared in this test do not depend on what an earlier test left
    // set.
    SetEdition(Edition::English);
    for (int model = kFirstModel; model <= kLastModel; ++model) {
        SCOPED_TRACE(ModelPrefix(model));
        // The name holds quotes, so the round trip also shows that the name is escaped in the JSON
        // and read back intact.
        const std::string json =
            TemplateJson(TemplateFromBlock(Unusual(model), model, "Cold \"A\""));
        const std::string fresh = TemplateJson(TemplateFromBlock(DefaultBlock(model), model, "x"));
        // Every field line differs from a new instrument's: all are exercised.
        const std::vector<std::string> lines = Lines(json);
        const std::vector<std::string> defaults = Lines(fresh);
        ASSERT_EQ(lines.size(), defaults.size());
        // Lines are compared by position, which needs both templates to list the same keys in the
        // same order; the size check above guards that. The loop assumes the first five lines and
        // the last carry no field of the form, and skips them.
        for (std::size_t i = 5; i + 1 < lines.size(); ++i) {
            EXPECT_NE(lines[i], defaults[i]) << lines[i];
        }

        // Applied over a new instrument's block, the template gives its own
        // block's every field back.
        const auto made = ApplyTemplate(Parsed(json), model, DefaultBlock(model), 0);
        ASSERT_TRUE(std::holds_alternative<TestParam>(made))
            << std::get<TemplateError>(made).Text();
        // Rendering the applied block again must give the same JSON text, so each field the
        // template holds reached the block.
        EXPECT_EQ(TemplateJson(TemplateFromBlock(std::get<TestParam>(made), model, "Cold \"A\"")),
                  json);
        EXPECT_EQ(Parsed(json).name, "Cold \"A\"");
    }
}

TEST(ParamTemplate, ALeftOutFieldKeepsTheInstrumentsValue)
{
    SetEdition(Edition::English);
    // `Unusual` stores the interval unit 1, serial "SN-7" and limits -4 and 140 in unit 1
    // (Fahrenheit). The template below sets only the interval and Celsius.
    const TestParam current = Unusual(DeviceLQ310);
    const auto made = ApplyTemplate(
        Parsed(R"({"format": "quorvel-parameters", "model": "LQ310", "temperatureUnit": "C",
                   "interval": 2})"),
        DeviceLQ310, current, 0);
    ASSERT_TRUE(std::holds_alternative<TestParam>(made));
    SetParamForm f;
    LoadForm(std::get<TestParam>(made), DeviceLQ310, f);
    EXPECT_EQ(f.interval, 2u);
    EXPECT_EQ(f.intervalUnit, 1);
    EXPECT_EQ(f.serial, u"SN-7");
    // The limits stay the same temperatures, now in Celsius.
    EXPECT_EQ(f.tempUnit, 0);
    // Traced: (-4 - 32) * 5 / 9 = -20 and (140 - 32) * 5 / 9 = 60, so the limits keep their
    // meaning after the unit changes.
    EXPECT_EQ(f.tempLow, -20);
    EXPECT_EQ(f.tempHigh, 60);
}

// Refused with the field named: the dialog's own name and message for a box
// the dialog would refuse, the key for what the file itself gets wrong.
TEST(ParamTemplate, WhatDoesNotFitIsRefusedNamingTheField)
{
    SetEdition(Edition::English);
    // An unclosed prefix; each case appends its own fields and the closing brace.
    const std::string head = R"({"format": "quorvel-parameters", "model": "LQ310", )";
    struct Case
    {
        std::string json;
        int model;
        std::string text;
    };
    // The first three cases fail in `ParseTemplate`, the rest in `ApplyTemplate`. Refusals of the
    // file's own shape name the JSON key, while range and limit refusals carry the dialog's label
    // and message.
    const Case cases[] = {
        {R"({"format": "quorvel-parameters", "model": )", DeviceLQ310,
         "not a parameter template: "},
        {R"({"model": "LQ310"})", DeviceLQ310, "not a parameter template (its \"format\""},
        {R"({"format": "quorvel-parameters", "model": "LQ999"})", DeviceLQ310,
         "model: \"LQ999\" is not a model of the family"},
        {head + R"("interval": 5})", DeviceLQ535,
         "model: the template is for the LQ310, the instrument is an LQ535"},
        {head + R"("co2High": 900})", DeviceLQ310, "co2High: the LQ310 has no such field"},
        {head + R"("colour": 1})", DeviceLQ310, "colour: the LQ310 has no such field"},
        {head + R"("interval": "5"})", DeviceLQ310, "interval: expects a number"},
        {head + R"("serial": 5})", DeviceLQ310, "serial: expects a text in quotes"},
        {head + R"("intervalUnit": "d"})", DeviceLQ310, "intervalUnit: expects one of: s, min, h"},
        {head + R"("workLed": 7})", DeviceLQ310,
         "workLed: expects one of: 0, 1, 5, 10, 20, 30, 60"},
        {head + R"("interval": 61})", DeviceLQ310, "Interval: Enter an integer between 1 and 60."},
        {head + R"("intervalUnit": "h", "interval": 25})", DeviceLQ310,
         "Interval: Enter an integer between 1 and 24."},
        {head + R"("interval": 2.5})", DeviceLQ310, "Interval: Enter a positive integer."},
        {head + R"("temperatureLow": 30, "temperatureHigh": 30})", DeviceLQ310,
         "Low temperature alarm: The low limit must be below the high limit."},
        {head + R"("temperatureUnit": "C", "temperatureHigh": 81})", DeviceLQ310,
         "High temperature alarm: Enter an integer between -40 and 80."},
        {head + R"("serial": "ABCDEFGHIJK"})", DeviceLQ310,
         "Serial number: Enter no more than 10 characters."},
        {head + R"("serial": "编号"})", DeviceLQ310,
         "Serial number: Contains characters the instrument cannot store."},
        {head + R"("totalRecords": 99999})", DeviceLQ310,
         "Total records: Enter an integer between 1 and 21000."},
        {head + R"("address": 0})", DeviceLQ310, "Address: Enter an integer between 1 and 254."},
    };
    // A case may be refused at either step, so the text comes from whichever step fails. A case
    // that parses must then be refused by the apply step.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        auto parsed = ParseTemplate(c.json);
        std::string said;
        if (const auto* why = std::get_if<TemplateError>(&parsed)) {
            said = why->Text();
        } else {
            const auto made =
                ApplyTemplate(std::get<ParsedTemplate>(parsed), c.model, DefaultBlock(c.model), 0);
            ASSERT_TRUE(std::holds_alternative<TemplateError>(made));
            said = std::get<TemplateError>(made).Text();
        }
        // Only the start is compared, since a message may go on with detail, as after "not a
        // parameter template: ". A shorter message simply fails the comparison; `substr` from 0
        // does not throw.
        EXPECT_EQ(said.substr(0, c.text.size()), c.text) << said;
    }
}

TEST(ParamTemplate, RunningNumbers)
{
    struct Case
    {
        std::string text;
        long long n;
        std::optional<std::string> made;
    };
    // "{n}" becomes the number and "{n:3}" pads it with zeros to width 3. A number wider than the
    // width is not cut, as 123 under ":2" shows. An unknown placeholder, an unclosed brace and
    // width 0 all give `nullopt`.
    const Case cases[] = {
        {"SN{n}", 7, "SN7"},          {"SN{n:3}", 7, "SN007"},    {"{n:2}-{n}", 123, "123-123"},
        {"plain", 4, "plain"},        {"SN{x}", 1, std::nullopt}, {"SN{n", 1, std::nullopt},
        {"SN{n:0}", 1, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WithRunningNumber(c.text, c.n), c.made) << c.text;
    }
    EXPECT_TRUE(HasRunningNumber("a{n:4}"));
    EXPECT_FALSE(HasRunningNumber("a{m}"));
}

TEST(ParamTemplate, TemplatesAreListedByName)
{
    // The process id keeps concurrent test runs from sharing the folder.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("quorvel-templates-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    // The files are written "b" before "a" so the expected order shows sorting, not creation
    // order. The dot file and the .txt file must not be listed, and ".json" is stripped from the
    // names.
    for (const char* name : {"b.json", "a.json", ".hidden.json", "notes.txt"}) {
        std::ofstream(folder / name) << "{}";
    }
    EXPECT_EQ(TemplateNames(folder), (std::vector<std::string>{"a", "b"}));
    // Spaces are kept in the name and ".json" is appended.
    EXPECT_EQ(TemplatePath(folder, "Cold room"), folder / "Cold room.json");
    for (const char* bad : {"", ".x", "a/b", "tab\there"}) {
        EXPECT_FALSE(IsTemplateName(bad)) << bad;
    }
    // Only `EXPECT` checks come before this, so a failure above still reaches the removal.
    std::filesystem::remove_all(folder);
}

} // namespace
