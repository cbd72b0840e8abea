#pragma once

class ListSource;
class ParamListModel;

// Shows a record's parameter list ("Record Parameters" / "Content") in
// `model`: a copy of its titles and cells, sorted on a header click the way
// the data list sorts (CompareListCells). GUI thread.
void SetParamList(ParamListModel& model, const ListSource& list);
