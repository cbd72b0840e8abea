#pragma once

#include "model/RecordFile.h"
#include "study/Study.h"

#include <span>
#include <string>
#include <vector>

// Reading the record files of a study. No Qt; any thread.

struct StudyFile
{
    std::string path;  // native bytes
    std::string label; // the position the user gave; empty for none
};

struct StudyFiles
{
    std::vector<StudyRecord> records; // in the given order, each content once
    // One line each, in the current edition: a file given twice (the same
    // bytes under any name) and a truncated file, which is still used.
    std::vector<std::string> warnings;
    // The first file that cannot be read; empty when every one was read.
    std::string failedPath;
    RecordReadError error = RecordReadError::None;

    bool Failed() const { return !failedPath.empty(); }
};

// Reads every file, stopping at the first that is no record. A file whose
// bytes equal an earlier one's is left out and named in a warning; a label
// given to it goes to the earlier one when that has none.
StudyFiles ReadStudyFiles(std::span<const StudyFile> files);
