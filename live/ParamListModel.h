#pragma once

#include "ParamRows.h"

#include <QAbstractTableModel>

class QTableView;

// A two-column parameter list: the row names and their contents.
class CParamListModel final : public QAbstractTableModel
{
    Q_OBJECT
public:
    CParamListModel(TextId nameHead, QObject* parent = nullptr);

    void SetLines(std::vector<ParamListLine> lines);
    const std::vector<ParamListLine>& Lines() const { return m_lines; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    TextId m_nameHead;
    std::vector<ParamListLine> m_lines;
};

// The list's look: grid lines, whole-row selection, the list font and the
// two columns 160 and 200 pixels wide.
void SetUpParamList(QTableView& view, CParamListModel& model);

// Fills a parameter list with the rows of `type`; without texts the second
// column stays empty, and type 0 leaves the list empty.
void FillParamList(const ParamTexts* texts, CParamListModel& list, int type);
