/*
 * Sorts a list's row indexes on one column's cells. Each row's key is fetched once, so cellOf runs
 * `rows` times and not once per comparison. Descending order flips the comparison instead of
 * reversing the result, so with stable_sort equal keys stay in their original order in both
 * directions. result[v] is the source row shown at position v. For example, the keys "b", "a", "b"
 * sorted ascending give 1, 0, 2.
 */
#pragma once

#include "display/RecordTable.h"

#include <Qt>
#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

// Row order of a list sorted on one column with CompareListCells; equal
// cells keep their order.
template <typename CellOf>
std::vector<int> SortedRowOrder(int rows, int column, Qt::SortOrder order, CellOf cellOf)
{
    std::vector<std::string> keys(static_cast<std::size_t>(rows));
    for (int r = 0; r < rows; ++r) {
        keys[static_cast<std::size_t>(r)] = cellOf(r, column);
    }
    std::vector<int> result(static_cast<std::size_t>(rows));
    std::iota(result.begin(), result.end(), 0);
    std::stable_sort(result.begin(), result.end(), [&](int a, int b) {
        const int cmp = CompareListCells(column, keys[static_cast<std::size_t>(a)],
                                         keys[static_cast<std::size_t>(b)]);
        return order == Qt::AscendingOrder ? cmp < 0 : cmp > 0;
    });
    return result;
}
