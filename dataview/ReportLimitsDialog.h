#pragma once

#include "analysis/RunStats.h"

#include <QDialog>
#include <optional>
#include <vector>

class QLineEdit;
class QLabel;

// Report...'s first step: the limits the report judges against. One row per
// value channel of the range's statistics with a low and a high box; a box
// shows the record's own limit as its placeholder, and an empty box keeps it.
// GUI thread only.
class ReportLimitsDialog final : public QDialog
{
    Q_OBJECT

public:
    // `stats` is read during the call only.
    ReportLimitsDialog(const RunStats& stats, QWidget* parent = nullptr);

    // The limits typed in, in the channels' units; nothing while a box holds
    // text that is not a number (the dialog then says which).
    std::optional<std::vector<LimitOverride>> Limits();
    // The box of a channel's limit, for tests; null for a channel not listed.
    QLineEdit* Box(int channel, LimitKind kind) const;

private:
    void accept() override;

    struct Row
    {
        int channel = 0;
        QLineEdit* low = nullptr; // owned by the dialog
        QLineEdit* high = nullptr;
    };
    std::vector<Row> m_rows;
    QLabel* m_error = nullptr;
};
