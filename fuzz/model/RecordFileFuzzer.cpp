// Arbitrary bytes as a record file: read, decode and format its parameters.
#include "model/ParamTexts.h"
#include "model/RecordFile.h"
#include "model/TestRecord.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::filesystem::path path =
        std::filesystem::temp_directory_path() /
        ("quorvel-fuzz-" + std::to_string(::getpid()) + ".LQRec");
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    RawRecord image;
    const int model = ReadRecordFile(image, path);
    if (model != 0) {
        const TestRecord record = DecodeRecord(image, model);
        (void)FormatParams(&record.Header.Param, model);
    }
    // The same bytes straight into the decoder, with every model code.
    for (int m = -1; m <= 8; ++m) {
        (void)DecodeRecord(std::span<const std::uint8_t>(data, size), m);
    }
    return 0;
}
