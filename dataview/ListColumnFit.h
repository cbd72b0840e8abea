#pragma once

#include <QObject>
#include <vector>

class QTableView;

// Keeps a list's columns at least as wide as their texts and hands the room
// left over to them, so the list widens with its window. Texts are measured
// from the header and a sample of rows, never from every row: a record's
// list may hold 130 000 of them. A column the user drags keeps its new width
// as its least. Lives as long as the list (its parent); GUI thread only.
class ListColumnFit : public QObject
{
    Q_OBJECT

public:
    enum class Spread
    {
        Even,       // every column gets a share of the spare room
        LastColumn, // the last column takes all of it
    };

    // Follows the model the list has now; set it before.
    ListColumnFit(QTableView& list, Spread spread);

    // Width in pixels that shows every column whole, frame and vertical
    // scroll bar included.
    int WantedWidth() const;
    // Each column's least width: its texts, or the width the user dragged it to.
    const std::vector<int>& Needed() const { return m_needed; }

signals:
    // The model's texts changed the wanted width: the page places the list again.
    void WantedWidthChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Measure(); // samples the texts, then combines
    void Combine(); // texts and dragged widths into the needed widths, then fits
    void Fit();

    QTableView& m_list;
    Spread m_spread;
    std::vector<int> m_floors; // dragged widths by column, 0 where none
    std::vector<int> m_texts;  // measured text widths by column
    std::vector<int> m_needed; // max(text, floor) by column
    bool m_fitting = false;
};
