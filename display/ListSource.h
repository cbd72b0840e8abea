#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Read access to what a two-dimensional list shows, as the exports read it:
// header titles and cell texts by row and column.
class ListSource
{
public:
    virtual ~ListSource() = default;
    virtual int ColumnCount() const = 0;
    virtual int RowCount() const = 0;
    virtual std::string Title(int column) const = 0;
    virtual std::string Cell(int row, int column) const = 0;

    // One walk through the rows, as an export makes it: every cell of a row
    // at once (a row's cells share the derived values of its sample), into
    // strings that keep their storage from row to row, with what neighbouring
    // rows share (the local-time offset) carried along. Rows may come in any
    // order, fastest ascending. A pass reads its source, which must outlive it
    // and stay unchanged, and belongs to one thread.
    class RowPass
    {
    public:
        virtual ~RowPass() = default;
        // `cells` gets one text per column; empty for a row out of range.
        virtual void Fill(int row, std::vector<std::string>& cells) = 0;
    };
    virtual std::unique_ptr<RowPass> BeginRows() const;

    // The cells of one row, for a caller that wants only a few.
    std::vector<std::string> RowCells(int row) const
    {
        std::vector<std::string> cells;
        BeginRows()->Fill(row, cells);
        return cells;
    }
};

// A pass that asks the source cell by cell.
class CellByCellPass : public ListSource::RowPass
{
public:
    explicit CellByCellPass(const ListSource& source) : m_source(source) {}
    void Fill(int row, std::vector<std::string>& cells) override
    {
        cells.clear();
        if (row < 0 || row >= m_source.RowCount()) {
            return;
        }
        for (int c = 0; c < m_source.ColumnCount(); ++c) {
            cells.push_back(m_source.Cell(row, c));
        }
    }

private:
    const ListSource& m_source;
};

inline std::unique_ptr<ListSource::RowPass> ListSource::BeginRows() const
{
    return std::make_unique<CellByCellPass>(*this);
}
