/*
 * Writes parameter templates as JSON, reads them back, and applies them to an instrument's setting
 * block. kKeys lists the dialog's fields in order, each with its kind and a per-model test that
 * decides whether it appears. TemplateJson walks kKeys to write the fields a model shows.
 * ParseTemplate checks an incoming object against kKeys, keeping box values as the text the dialog
 * would hold and choices as list positions. ApplyTemplate loads the current block into a form,
 * lays the given choices over it, fills every box from the template or the instrument, and runs
 * the dialog's own reading and checks before packing the block.
 */
#include "live/ParamTemplate.h"

#include "model/DeviceModel.h"
#include "model/ModelTable.h"
#include "model/TextFormat.h"
#include "model/Texts.h"
#include "model/Units.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QString>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace {

// The "format" value every template carries; ParseTemplate refuses any object whose format
// differs.
constexpr std::string_view kFormat = "quorvel-parameters";

// Converts UTF-16 to UTF-8 one code unit at a time through AppendUtf8.
std::string Narrow(std::u16string_view text)
{
    std::string out;
    for (const char16_t c : text) {
        AppendUtf8(out, c);
    }
    return out;
}

// What a key holds, and so how it is written and read.
enum class Kind
{
    Box,    // a text box the dialog checks: a number, or text for serial and name
    Total,  // the total records box
    Choice, // a list or a group of buttons: one of a few words or numbers
};

// One entry of kKeys: the JSON key, its kind, the box it feeds when it is a Box, and the test of
// whether a model's dialog shows it.
struct Key
{
    std::string_view key;
    Kind kind;
    int box = 0; // FormFieldId of a Box
    // Called with a model code; false means the key is neither written for that model nor accepted
    // when read for it.
    bool (*shown)(int model);
};

// The test used for keys that every model shows.
bool Always(int)
{
    return true;
}

// The dialog's fields in its own order; a model's template holds those its
// dialog shows.
constexpr std::array kKeys{
    Key{"address", Kind::Box, FormFieldId::Address, Always},
    Key{"serial", Kind::Box, FormFieldId::Serial, Always},
    Key{"testName", Kind::Box, FormFieldId::TestName, Always},
    Key{"totalRecords", Kind::Total, 0, Always},
    Key{"intervalUnit", Kind::Choice, 0, Always},
    Key{"interval", Kind::Box, FormFieldId::Interval, Always},
    Key{"workLed", Kind::Choice, 0, ShowsWorkLedAndAlarmMode},
    Key{"alarmMode", Kind::Choice, 0, ShowsWorkLedAndAlarmMode},
    Key{"temperatureUnit", Kind::Choice, 0, ShowsTemperature},
    Key{"temperatureLow", Kind::Box, FormFieldId::TempLow, ShowsTemperature},
    Key{"temperatureHigh", Kind::Box, FormFieldId::TempHigh, ShowsTemperature},
    Key{"humidityLow", Kind::Box, FormFieldId::HumiLow, ShowsHumidityAlarm},
    Key{"humidityHigh", Kind::Box, FormFieldId::HumiHigh, ShowsHumidityAlarm},
    Key{"pressureUnit", Kind::Choice, 0, ShowsPressureUnit},
    Key{"flowUnit", Kind::Choice, 0, ShowsFlow},
    Key{"flowA", Kind::Box, FormFieldId::FlowA, ShowsFlow},
    Key{"flowB", Kind::Box, FormFieldId::FlowB, ShowsFlow},
    Key{"flowC", Kind::Box, FormFieldId::FlowC, ShowsFlow},
    Key{"co2High", Kind::Box, FormFieldId::Co2High, ShowsCo2},
    Key{"noiseLow", Kind::Box, FormFieldId::NoiseLow, ShowsNoise},
    Key{"noiseHigh", Kind::Box, FormFieldId::NoiseHigh, ShowsNoise},
    Key{"sampleLevel", Kind::Choice, 0, ShowsNoise},
    Key{"noiseWeighting", Kind::Choice, 0, ShowsNoise},
    Key{"startMode", Kind::Choice, 0, Always},
};

// Linear search of kKeys by JSON key; null when the key is not listed, which ParseTemplate reports
// as an unknown field.
const Key* FindKey(std::string_view key)
{
    const auto it =
        std::find_if(kKeys.begin(), kKeys.end(), [key](const Key& k) { return k.key == key; });
    return it == kKeys.end() ? nullptr : &*it;
}

// The words of a choice, by position; numbers where the dialog lists numbers.
constexpr std::array<std::string_view, 3> kIntervalUnits{"s", "min", "h"};
constexpr std::array<std::string_view, 2> kTempUnits{"C", "F"};
constexpr std::array<std::string_view, 2> kFlowUnits{"m3/s", "l/s"};
constexpr std::array<std::string_view, 2> kSampleLevels{"fast", "slow"};
constexpr std::array<std::string_view, 2> kWeightings{"A", "C"};
constexpr std::array<std::string_view, 2> kStartModes{"manual", "immediate"};
// alarmMode is written and read as a number from 0 to 2 rather than as a word.
constexpr int kAlarmModes = 3;

// The pressure unit names this model's dialog lists, at positions 0 to PressureUnitCount-1; empty
// when the model shows no pressure unit.
std::vector<std::string> PressureUnits(int model)
{
    std::vector<std::string> units;
    for (int unit = 0; unit < PressureUnitCount(model); ++unit) {
        units.emplace_back(PressureUnitName(unit, model));
    }
    return units;
}

template <class Words> std::string WordAt(const Words& words, int position)
{
    // Out-of-range positions are clamped, so a form holding -1 (no selection) writes the first
    // word and a too-large position writes the last. The list must not be empty, which ChoiceJson
    // ensures for pressure units.
    const int at = std::clamp(position, 0, static_cast<int>(std::size(words)) - 1);
    return std::string(words[static_cast<std::size_t>(at)]);
}

template <class Words> std::optional<int> PositionOf(const Words& words, std::string_view word)
{
    // Exact, case-sensitive match, so "c" does not match "C"; nullopt when the word is absent.
    for (std::size_t i = 0; i < std::size(words); ++i) {
        if (words[i] == word) {
            return static_cast<int>(i);
        }
    }
    return std::nullopt;
}

template <class Words> std::string Listed(const Words& words)
{
    // Joins the words with ", " for error messages; for example {"s", "min", "h"} becomes "s, min,
    // h".
    std::string list;
    for (const auto& word : words) {
        list += (list.empty() ? "" : ", ") + std::string(word);
    }
    return list;
}

void AppendJsonString(std::string& out, std::string_view text)
{
    out += '"';
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            out += FormatPrintf("\\u%04x", u);
        } else {
            out += c;
        }
    }
    out += '"';
}

// The text a box of the dialog shows for the form's value.
std::string BoxText(int box, const SetParamForm& f)
{
    // Number boxes give plain decimal text, the serial and test name give their UTF-8, and flow
    // coefficients give their fixed-point value through FlowText; an id with no case, such as
    // TotalRec, gives an empty string.
    switch (box) {
    case FormFieldId::Address:
        return std::to_string(f.address);
    case FormFieldId::Serial:
        return Narrow(f.serial);
    case FormFieldId::TestName:
        return Narrow(f.testName);
    case FormFieldId::Interval:
        return std::to_string(f.interval);
    case FormFieldId::TempLow:
        return std::to_string(f.tempLow);
    case FormFieldId::TempHigh:
        return std::to_string(f.tempHigh);
    case FormFieldId::HumiLow:
        return std::to_string(f.humiLow);
    case FormFieldId::HumiHigh:
        return std::to_string(f.humiHigh);
    case FormFieldId::NoiseLow:
        return std::to_string(f.noiseLow);
    case FormFieldId::NoiseHigh:
        return std::to_string(f.noiseHigh);
    case FormFieldId::Co2High:
        return std::to_string(f.co2High);
    case FormFieldId::FlowA:
        return FlowText(f.flowA, kFlowDecimalsA);
    case FormFieldId::FlowB:
        return FlowText(f.flowB, kFlowDecimalsB);
    case FormFieldId::FlowC:
        return FlowText(f.flowC, kFlowDecimalsC);
    default:
        return {};
    }
}

// The only two boxes whose JSON value is a string; every other box is written bare and read as a
// number.
bool IsTextBox(int box)
{
    return box == FormFieldId::Serial || box == FormFieldId::TestName;
}

// Returns the JSON text of one choice's value, already quoted when it is a word. workLed writes
// the LED code itself, so position 3 writes 10. A key that is not a choice gives an empty string.
std::string ChoiceJson(std::string_view key, const SetParamForm& f, int model)
{
    std::string out;
    if (key == "intervalUnit") {
        AppendJsonString(out, WordAt(kIntervalUnits, f.intervalUnit));
    } else if (key == "workLed") {
        const auto& codes = WorkLedCodes();
        // An out-of-range LED position is clamped to the first or the last code.
        out = std::to_string(codes[static_cast<std::size_t>(
            std::clamp(f.workLed, 0, static_cast<int>(codes.size()) - 1))]);
    } else if (key == "alarmMode") {
        out = std::to_string(std::clamp(f.alarmMode, 0, kAlarmModes - 1));
    } else if (key == "temperatureUnit") {
        AppendJsonString(out, WordAt(kTempUnits, f.tempUnit));
    } else if (key == "pressureUnit") {
        const std::vector<std::string> units = PressureUnits(model);
        // An empty unit list writes "" instead of indexing it.
        AppendJsonString(out, units.empty() ? std::string() : WordAt(units, f.pressureUnit));
    } else if (key == "flowUnit") {
        AppendJsonString(out, WordAt(kFlowUnits, f.flowUnit));
    } else if (key == "sampleLevel") {
        AppendJsonString(out, WordAt(kSampleLevels, f.sampleLevel));
    } else if (key == "noiseWeighting") {
        // The weighting is kept in the form's noiseLevel field.
        AppendJsonString(out, WordAt(kWeightings, f.noiseLevel));
    } else if (key == "startMode") {
        AppendJsonString(out, WordAt(kStartModes, f.startMode));
    }
    return out;
}

// A JSON number as the dialog's box would hold it: whole numbers without a
// fraction, others in their shortest form ("1.5"), so the box's own check
// decides.
std::string NumberText(double value)
{
    // Whole numbers below 1e15 in size fit a long long exactly, so 5.0 writes "5" and -3.0 writes
    // "-3". Everything else takes to_chars' shortest round-trip form, so 1.5 writes "1.5".
    if (std::abs(value) < 1e15 && value == std::trunc(value)) {
        return std::to_string(static_cast<long long>(value));
    }
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    // "?" parses as no number, so the box's own reading refuses it.
    return ec == std::errc{} ? std::string(buffer, end) : std::string("?");
}

// An error on one key with the message for `what`; the allowed choices, when given, fill the
// message's %1.
TemplateError WrongKind(std::string_view key, TextId what, std::string_view choices = {})
{
    return TemplateError{std::string(key), FormText(what, choices)};
}

std::optional<TemplateError> ReadChoice(const Key& key, const QJsonValue& value, int model,
                                        SetParamForm& f)
{
    // A non-string value gives an empty word, and pick refuses it because it is not a string.
    const std::string word = value.isString() ? value.toString().toStdString() : std::string();
    // Looks the word up among the allowed words and stores its position in target; on error target
    // is left untouched.
    const auto pick = [&](const auto& words, int& target) -> std::optional<TemplateError> {
        const std::optional<int> at = value.isString() ? PositionOf(words, word) : std::nullopt;
        if (!at) {
            // The message lists every allowed word, for example "s, min, h" for intervalUnit.
            return WrongKind(key.key, TextId::TemplateOneOf, Listed(words));
        }
        target = *at;
        return std::nullopt;
    };
    const std::string_view name = key.key;
    if (name == "intervalUnit") {
        return pick(kIntervalUnits, f.intervalUnit);
    }
    if (name == "temperatureUnit") {
        return pick(kTempUnits, f.tempUnit);
    }
    if (name == "pressureUnit") {
        // The allowed pressure words depend on the model, which ParseTemplate resolves before it
        // reads any key.
        return pick(PressureUnits(model), f.pressureUnit);
    }
    if (name == "flowUnit") {
        return pick(kFlowUnits, f.flowUnit);
    }
    if (name == "sampleLevel") {
        return pick(kSampleLevels, f.sampleLevel);
    }
    if (name == "noiseWeighting") {
        return pick(kWeightings, f.noiseLevel);
    }
    if (name == "startMode") {
        return pick(kStartModes, f.startMode);
    }
    if (name == "workLed") {
        const auto& codes = WorkLedCodes();
        std::vector<std::string> shown;
        for (const int code : codes) {
            shown.push_back(std::to_string(code));
        }
        const double v = value.toDouble(-1);
        const auto it = std::find(codes.begin(), codes.end(), static_cast<int>(v));
        if (!value.isDouble() || v != std::trunc(v) || it == codes.end()) {
            return WrongKind(name, TextId::TemplateOneOf, Listed(shown));
        }
        f.workLed = static_cast<int>(it - codes.begin());
        return std::nullopt;
    }
    if (name == "alarmMode") {
        // Only whole JSON numbers 0, 1 and 2 pass: 1.0 is accepted, while 1.5 and "1" are not.
        const double v = value.toDouble(-1);
        if (!value.isDouble() || v != std::trunc(v) || v < 0 || v >= kAlarmModes) {
            return WrongKind(name, TextId::TemplateOneOf, "0, 1, 2");
        }
        f.alarmMode = static_cast<int>(v);
        return std::nullopt;
    }
    // Every Choice key in kKeys is handled above, so this return is reached only for other names.
    return std::nullopt;
}

} // namespace

std::string TemplateError::Text() const
{
    // Errors about the whole file carry no field, so the message is shown alone.
    if (field.empty()) {
        return message;
    }
    return FormText(TextId::SetParamFieldError, field, message);
}

// Linear search of the keys the file gave; ApplyTemplate uses it to take only the choices that
// were given.
bool ParsedTemplate::Gives(std::string_view key) const
{
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// Writes a fixed head (format, version 1, name, model prefix), then one line for each key the
// model shows, in kKeys order. The JSON is laid out by hand with two-space indents and ends with a
// newline.
std::string TemplateJson(const ParamTemplate& parameters)
{
    const SetParamForm& f = parameters.form;
    std::string out = "{\n  \"format\": ";
    AppendJsonString(out, kFormat);
    out += ",\n  \"version\": 1,\n  \"name\": ";
    AppendJsonString(out, parameters.name);
    out += ",\n  \"model\": ";
    AppendJsonString(out, ModelPrefix(parameters.model));
    for (const Key& key : kKeys) {
        if (!key.shown(parameters.model)) {
            continue;
        }
        out += ",\n  ";
        AppendJsonString(out, key.key);
        out += ": ";
        switch (key.kind) {
        case Kind::Box:
            // The serial and test name are quoted strings; every other box's text goes in as a
            // bare JSON number.
            if (IsTextBox(key.box)) {
                AppendJsonString(out, BoxText(key.box, f));
            } else {
                out += BoxText(key.box, f);
            }
            break;
        case Kind::Total:
            // Writes the whole number the text starts with: "500" gives 500, and text without
            // leading digits gives 0.
            out += std::to_string(LeadingNumber(Utf8ToUtf16(f.totalRecText)));
            break;
        case Kind::Choice:
            out += ChoiceJson(key.key, f, parameters.model);
            break;
        }
    }
    out += "\n}\n";
    return out;
}

std::variant<ParsedTemplate, TemplateError> ParseTemplate(std::string_view json)
{
    // A parse failure reports Qt's message and the byte offset, with no field.
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(
        QByteArray(json.data(), static_cast<qsizetype>(json.size())), &error);
    if (error.error != QJsonParseError::NoError) {
        return TemplateError{{},
                             FormText(TextId::TemplateMalformed, error.errorString().toStdString(),
                                      std::to_string(error.offset))};
    }
    // The format key must be present and equal kFormat exactly; a document that is not an object
    // is refused with the same message.
    if (!document.isObject() ||
        document.object().value("format").toString().toStdString() != kFormat) {
        return TemplateError{{}, FormText(TextId::TemplateNotATemplate, kFormat)};
    }
    const QJsonObject object = document.object();
    ParsedTemplate parsed;
    const std::string model = object.value("model").toString().toStdString();
    // Compares the model name with each known code's prefix; parsed.model stays 0 when none
    // matches.
    for (int code = kFirstModel; code <= kLastModel; ++code) {
        if (ModelPrefix(code) == model) {
            parsed.model = code;
        }
    }
    if (parsed.model == 0) {
        return TemplateError{"model", FormText(TextId::TemplateUnknownModel, model)};
    }
    const QJsonValue name = object.value("name");
    // A missing name is allowed and becomes empty; a present name that is not a string is refused.
    if (!name.isUndefined() && !name.isString()) {
        return WrongKind("name", TextId::TemplateExpectsText);
    }
    parsed.name = name.toString().toStdString();
    // The first bad key stops the parse and is the one reported.
    for (auto it = object.begin(); it != object.end(); ++it) {
        const std::string keyName = it.key().toStdString();
        // The head keys were handled above; "version" is accepted whatever its value.
        if (keyName == "format" || keyName == "version" || keyName == "name" ||
            keyName == "model") {
            continue;
        }
        const Key* key = FindKey(keyName);
        // A key the model's dialog hides is refused as unknown, the same as a key missing from
        // kKeys.
        if (key == nullptr || !key->shown(parsed.model)) {
            return TemplateError{keyName, FormText(TextId::TemplateUnknownField, model)};
        }
        const QJsonValue value = it.value();
        switch (key->kind) {
        case Kind::Box:
            if (IsTextBox(key->box)) {
                if (!value.isString()) {
                    return WrongKind(keyName, TextId::TemplateExpectsText);
                }
                parsed.boxes.push_back({key->box, value.toString().toStdU16String()});
            } else {
                if (!value.isDouble()) {
                    return WrongKind(keyName, TextId::TemplateExpectsNumber);
                }
                // Numbers are kept as the text the box would hold, so 30 becomes "30" and 2.5
                // becomes "2.5". ApplyTemplate's box check, not this parse, then decides ranges
                // and whether a whole number is required.
                parsed.boxes.push_back({key->box, Utf8ToUtf16(NumberText(value.toDouble()))});
            }
            break;
        case Kind::Total:
            if (!value.isDouble()) {
                return WrongKind(keyName, TextId::TemplateExpectsNumber);
            }
            // Kept as text so that CheckForm can check its range against the connected model.
            parsed.totalRecords = NumberText(value.toDouble());
            break;
        case Kind::Choice:
            if (std::optional<TemplateError> bad =
                    ReadChoice(*key, value, parsed.model, parsed.choices)) {
                return *bad;
            }
            break;
        }
        // Only keys that passed are recorded, in file order, so Gives answers correctly for
        // choices and boxes alike.
        parsed.keys.push_back(keyName);
    }
    return parsed;
}

ParamTemplate TemplateFromBlock(const TestParam& block, int model, std::string name)
{
    // Goes through LoadForm, so the template holds the values the dialog would show rather than
    // the raw block.
    ParamTemplate parameters;
    parameters.name = std::move(name);
    parameters.model = model;
    LoadForm(block, model, parameters.form);
    return parameters;
}

std::variant<TestParam, TemplateError> ApplyTemplate(const ParsedTemplate& parsed, int model,
                                                     const TestParam& current, std::int16_t tzBias)
{
    // The template must be for the connected model; an unknown connected code appears as "?" in
    // the message.
    if (parsed.model != model) {
        const std::string connected =
            IsKnownModel(model) ? std::string(ModelPrefix(model)) : std::string("?");
        return TemplateError{
            "model", FormText(TextId::TemplateOtherModel, ModelPrefix(parsed.model), connected)};
    }
    SetParamForm form;
    // Starts from the instrument's current values, so every field the template leaves out keeps
    // them.
    LoadForm(current, model, form);
    // Saved before the choices are laid over the form, so the temperature limits can be converted
    // if the unit changes.
    const int heldTempUnit = form.tempUnit;
    const SetParamForm& c = parsed.choices;
    // Choices are taken before any box is read because the interval and temperature boxes check
    // their ranges against form.intervalUnit and form.tempUnit.
    const auto take = [&](std::string_view key, int& target, int value) {
        if (parsed.Gives(key)) {
            target = value;
        }
    };
    take("intervalUnit", form.intervalUnit, c.intervalUnit);
    take("workLed", form.workLed, c.workLed);
    take("alarmMode", form.alarmMode, c.alarmMode);
    take("temperatureUnit", form.tempUnit, c.tempUnit);
    take("pressureUnit", form.pressureUnit, c.pressureUnit);
    take("flowUnit", form.flowUnit, c.flowUnit);
    take("sampleLevel", form.sampleLevel, c.sampleLevel);
    take("noiseWeighting", form.noiseLevel, c.noiseLevel);
    take("startMode", form.startMode, c.startMode);
    // Limits the template leaves out stay the same temperatures in its unit.
    form.tempLow = ConvertTemperature(form.tempLow, heldTempUnit, form.tempUnit);
    form.tempHigh = ConvertTemperature(form.tempHigh, heldTempUnit, form.tempUnit);
    // A given total replaces the held text, and CheckForm judges it later.
    if (parsed.totalRecords) {
        form.totalRecText = *parsed.totalRecords;
    }

    // Every box the dialog reads, in its order: the template's text where it
    // gives one, the instrument's value as the box would show it otherwise.
    std::vector<FormField> fields;
    for (const Key& key : kKeys) {
        // The total and the choices are not boxes. Every Box key is fed, including those the model
        // hides, which then carry the form's own values.
        if (key.kind != Kind::Box) {
            continue;
        }
        const auto given = std::find_if(parsed.boxes.begin(), parsed.boxes.end(),
                                        [&key](const FormField& f) { return f.id == key.box; });
        fields.push_back(given != parsed.boxes.end()
                             ? *given
                             : FormField{key.box, Utf8ToUtf16(BoxText(key.box, form))});
    }
    // Reading stops at the first bad box. Only when every box reads does CheckForm test the rules
    // across fields: low below high, and the total's range.
    std::optional<FormError> error = ReadFormFields(fields, form);
    if (!error) {
        error = CheckForm(form, model);
    }
    if (error) {
        return TemplateError{error->field, error->message};
    }
    // Packs onto a copy of current, so the parts of the block that PackForm does not write keep
    // the instrument's contents.
    TestParam block = current;
    PackForm(form, model, tzBias, block);
    return block;
}

bool HasRunningNumber(std::string_view text)
{
    // True when the text holds "{n}" or opens a "{n:" placeholder; whether the rest is well formed
    // is left to WithRunningNumber.
    return text.find("{n}") != std::string_view::npos || text.find("{n:") != std::string_view::npos;
}

std::optional<std::string> WithRunningNumber(std::string_view text, long long number)
{
    std::string out;
    std::size_t i = 0;
    // Copies the text between braces and replaces each brace pair. "T{n:3}" with 7 gives "T007",
    // and "{n:2}" with 123 gives "123", because padding never cuts digits.
    while (i < text.size()) {
        const std::size_t open = text.find('{', i);
        if (open == std::string_view::npos) {
            out += text.substr(i);
            break;
        }
        out += text.substr(i, open - i);
        const std::size_t close = text.find('}', open);
        // An unclosed brace makes the whole text unusable.
        if (close == std::string_view::npos) {
            return std::nullopt;
        }
        const std::string_view inside = text.substr(open + 1, close - open - 1);
        std::string digits = std::to_string(number);
        // The width must be a single digit from 1 to 9, so "{n:0}" and "{n:10}" are refused, as is
        // any other brace content.
        if (inside.starts_with("n:") && inside.size() == 3 && inside[2] >= '1' &&
            inside[2] <= '9') {
            const auto width = static_cast<std::size_t>(inside[2] - '0');
            if (digits.size() < width) {
                digits.insert(0, width - digits.size(), '0');
            }
        } else if (inside != "n") {
            return std::nullopt;
        }
        out += digits;
        i = close + 1;
    }
    return out;
}

bool IsTemplateName(std::string_view name)
{
    // Limits names to 200 bytes, refuses a leading dot, path separators and control bytes, and
    // lets non-ASCII UTF-8 bytes through.
    if (name.empty() || name.front() == '.' || name.size() > 200) {
        return false;
    }
    return std::none_of(name.begin(), name.end(), [](char c) {
        return c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20;
    });
}

std::filesystem::path TemplatePath(const std::filesystem::path& folder, std::string_view name)
{
    // No check is made here; IsTemplateName is the test for names.
    return folder / (std::string(name) + ".json");
}

std::vector<std::string> TemplateNames(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    // An error opening or advancing the listing ends it quietly, so a missing or unreadable folder
    // gives an empty or partial list.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        const std::filesystem::path& path = it->path();
        // Only .json files whose stem passes IsTemplateName are listed, so files whose names begin
        // with a dot are skipped.
        if (path.extension() == ".json" && IsTemplateName(path.stem().string())) {
            names.push_back(path.stem().string());
        }
    }
    // Sorted by byte value, so uppercase names come before lowercase ones.
    std::sort(names.begin(), names.end());
    return names;
}
