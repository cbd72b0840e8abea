#pragma once

#include "model/ParamTexts.h"

class ParamListModel;
class QTableView;

// The live view's two parameter lists over the shared ParamListModel.

// The list's look: grid lines, whole-row selection, the list font and the
// two columns 160 and 200 pixels wide. The view shows `model`, which must
// outlive it.
void SetUpParamList(QTableView& view, ParamListModel& model);

// Fills a parameter list with the rows of `type`, at most 24; without texts
// the second column stays empty, and type 0 leaves the list empty.
void FillParamList(const ParamTexts* texts, ParamListModel& list, int type);
