/*
 * Reads the files of a study in their given order. It stops at the first file that is not a record
 * and reports its path and error, keeping the records read before it. A file whose raw bytes equal
 * an already kept one is left out with a warning, and its label can go to the kept record. The
 * rest are decoded, and a truncated file is kept with a warning. images and out.records grow
 * together, so one index reaches both.
 */
#include "study/StudyFiles.h"

#include "model/TextFormat.h"
#include "model/Texts.h"

#include <filesystem>

namespace {

std::string NameOf(const std::string& path)
{
    return std::filesystem::path(path).filename().string();
}

} // namespace

StudyFiles ReadStudyFiles(std::span<const StudyFile> files)
{
    StudyFiles out;
    std::vector<RawRecord> images; // one per kept record, to find repeats
    for (const StudyFile& file : files) {
        RawRecord image;
        const RecordReadResult read = ReadRecordFileChecked(image, file.path);
        // A model of 0 marks a failed read.
        if (read.model == 0) {
            out.failedPath = file.path;
            out.error = read.error;
            return out;
        }
        std::size_t same = 0;
        // A linear search comparing whole raw images; the match found is the first kept file with
        // identical bytes.
        while (same < images.size() && images[same] != image) {
            ++same;
        }
        if (same < images.size()) {
            StudyRecord& kept = out.records[same];
            out.warnings.push_back(FormatPrintf(Text(TextId::StudyDuplicate).data(),
                                                NameOf(file.path).c_str(),
                                                NameOf(kept.file).c_str()));
            // The repeat's label is used only when the kept record has none.
            if (kept.label.empty()) {
                kept.label = file.label;
            }
            continue;
        }
        StudyRecord record{file.path, file.label, DecodeRecord(image, read.model)};
        if (read.truncated) {
            // The warning gives the record count the file announced and the number of samples
            // actually decoded.
            out.warnings.push_back(NameOf(file.path) + ": " +
                                   FormatPrintf(Text(TextId::CliTruncated).data(),
                                                static_cast<int>(read.announcedRecords),
                                                record.record.SampleCount()));
        }
        images.push_back(std::move(image));
        out.records.push_back(std::move(record));
    }
    return out;
}
