#pragma once

#include "live/SetParamForm.h"
#include "model/TestParam.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// A parameter template: the Set Parameters dialog's fields for one model, in
// the units the dialog shows them, under a name, kept as a small JSON file.
// `form` holds every field; only those the model's dialog shows are written
// and read. Pure code (Qt Core for the JSON reader only); any thread.
struct ParamTemplate
{
    std::string name;
    int model = 0; // 1..7
    SetParamForm form;
};

// The JSON text of a template: one object, keys in the dialog's order, the
// model by its name ("LQ310"), choices as the dialog names them ("s", "C",
// "immediate") and numbers as the dialog shows them.
std::string TemplateJson(const ParamTemplate& parameters);

// A template that cannot be used: the field it is about (the dialog's name of
// it, or the JSON key; empty for the file as a whole) and what is wrong. The
// message names both.
struct TemplateError
{
    std::string field;
    std::string message;
    std::string Text() const;
};

// Reads a template's JSON. Refuses, naming the field, malformed JSON, a model
// that is none of the seven, a key the model's dialog has no field for, and a
// value of the wrong kind or outside the choices of its field. A field that is
// left out keeps what the instrument holds when the template is applied.
// Ranges are checked by ApplyTemplate, against the connected model.
struct ParsedTemplate
{
    std::string name;
    int model = 0;
    std::vector<std::string> keys; // the fields the file gives, as written
    // The boxes the file gives, as the dialog would hold their text.
    std::vector<FormField> boxes;
    std::optional<std::string> totalRecords;
    SetParamForm choices; // the lists and buttons the file gives (see keys)
    bool Gives(std::string_view key) const;
};
std::variant<ParsedTemplate, TemplateError> ParseTemplate(std::string_view json);

// The template of the dialog as `block` fills it for `model`.
ParamTemplate TemplateFromBlock(const TestParam& block, int model, std::string name);

// The block a template makes of `current` (the instrument's setting block) for
// the connected `model`, checked with the dialog's own checks: the model must
// be the template's, and each given value must pass the check of its box.
// `tzBias` as for PackForm.
std::variant<TestParam, TemplateError> ApplyTemplate(const ParsedTemplate& parsed, int model,
                                                     const TestParam& current, std::int16_t tzBias);

// "{n}" in a serial number or test name replaced by `number`; "{n:W}" pads it
// with zeros to W digits (1 to 9). Nothing when the text has another "{...}".
std::optional<std::string> WithRunningNumber(std::string_view text, long long number);
bool HasRunningNumber(std::string_view text);

// Templates kept by name in `folder`: NAME.json. A name is refused when it
// is empty or holds a path separator, a control character or a leading dot.
bool IsTemplateName(std::string_view name);
std::filesystem::path TemplatePath(const std::filesystem::path& folder, std::string_view name);
// The names of the templates in `folder`, sorted; none when it does not exist.
std::vector<std::string> TemplateNames(const std::filesystem::path& folder);
