#pragma once

#include "model/TestParam.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>

// The runs this user has downloaded and saved, and where: one file shared by
// both editions and the command-line tool. A run counts as saved only while
// a record file it went to still holds it: the instrument's model, its
// parameter block (the sample count aside) byte for byte, and at least as
// many samples as the instrument holds. Serial number and start time only
// choose which files are worth opening: two instruments may share both.
//
// One line per saved file: "<serial number as hex> <run start>\t<path>\t
// <product string>", path and product with '%', tab, CR and LF escaped as
// %XX. Lines of the older form (without a path) are read and skipped: they
// cannot show which instrument the run came from.
//
// Any thread; two programs may append at once (each line goes out in one
// write). No file (the default) remembers nothing, so every run counts as
// unsaved.
class SavedRuns
{
public:
    explicit SavedRuns(std::filesystem::path file = {}) : m_file(std::move(file)) {}

    const std::filesystem::path& File() const { return m_file; }

    // Notes that `run` of the instrument named `product` was saved to
    // `saved`. False when the line could not be written: the guard then asks
    // once more than needed, nothing worse.
    bool Remember(const TestParam& run, const std::filesystem::path& saved,
                  const std::string& product) const;

    // A remembered file that still holds `records` samples of `run` from an
    // instrument of `model`; nothing when none does.
    std::optional<std::filesystem::path> FindCopy(const TestParam& run, int model,
                                                  int records) const;

    // The saved files whose instrument was of no known model (their files
    // read back as the first model), absolute and normalised, with the
    // product string each instrument gave.
    std::map<std::string, std::string> UnknownModelCopies() const;

private:
    std::filesystem::path m_file;
};

// Whether the record file at `path` holds `run` of an instrument of `model`
// with at least `records` samples (see SavedRuns). An instrument of unknown
// model writes files that read back as the first model.
bool RecordFileHolds(const std::filesystem::path& path, const TestParam& run, int model,
                     int records);
