#pragma once

#include "model/ParamTexts.h"
#include "model/Texts.h"

#include <span>
#include <string>
#include <vector>

// One row of a two-column parameter list: its name and the text it shows.
struct ParamRow
{
    TextId name;
    std::string ParamTexts::*field;
};

// The rows a parameter list shows for a model, in order; none for model 0.
std::vector<ParamRow> ParamRowsFor(int model);

struct ParamListLine
{
    std::string name;
    std::string content;
};
// Names (current edition) and contents of the rows shown for a model.
std::vector<ParamListLine> ParamListLines(const ParamTexts& texts, int model);

// Every row of the parameter list whose text differs between two blocks, as
// the list shows it: what the audit trail records of a Set Parameters.
struct ParamLineChange
{
    std::string name;
    std::string before;
    std::string after;
};
std::vector<ParamLineChange> ChangedParamLines(const TestParam& before, const TestParam& after,
                                               int model);
