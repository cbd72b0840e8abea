#pragma once

#include "model/AtomicFile.h"

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

// The image of a record file: the 96-byte header followed by packed samples.
using RawRecord = std::vector<std::uint8_t>;

enum class RecordReadError
{
    None,
    CannotOpen,   // missing or unreadable
    TooShort,     // shorter than the 96-byte header
    UnknownMagic, // none of the seven models
    IsDirectory,  // the name is a folder
    IsFifo,       // a named pipe: reading it could wait forever
    IsDevice,     // a device or socket, not a file
};

struct RecordReadResult
{
    int model = 0; // 1..7, 0 when the file cannot be used
    RecordReadError error = RecordReadError::None;
    bool truncated = false;             // the header announced more samples than the file held
    std::uint16_t announcedRecords = 0; // TestRec as found in the file
};

// Writes 96 + TestRec x b bytes of the image, first setting the model's magic
// and lowering TestRec to the model's maximum in the image itself. The file is
// written through AtomicFile: a failed write never destroys an existing file,
// and a replaced file keeps its mode, a link stays a link. The result says
// why a write failed (WriteFailureText makes the message's words of it).
WriteResult WriteRecordFile(int model, RawRecord& image, const std::filesystem::path& path);

// Reads a record file into `image` (resized to the bytes read, at most the
// model's maximum file length). TestRec is lowered to the model's maximum and
// to the whole samples present, so header and samples always agree. Only a
// regular file is read: the open never blocks, and a folder, FIFO or device
// is refused with its own reason.
RecordReadResult ReadRecordFileChecked(RawRecord& image, const std::filesystem::path& path);
// The model code of the file, or 0 when it cannot be used.
int ReadRecordFile(RawRecord& image, const std::filesystem::path& path);

// Why a record file cannot be read, as a phrase in the current edition.
std::string_view RecordReadReason(RecordReadError error);
