#pragma once

#include "catalogue/CatalogueLocation.h"

#include <cstdint>
#include <filesystem>
#include <string>

class Catalogue;

// Records the program wrote while their catalogue could not be written (locked,
// read-only, server away). Each keeps the hash and time of its writing, so the
// tamper check later starts from the content as it was written, not as it is
// found when the catalogue takes it.
//
// The queue is one small text file shared by every catalogue: in the folder of
// the default catalogue file ($QUORVEL_CATALOGUE's folder when that names a
// file, else the user's data folder). Each entry names the catalogue it waits
// for. Processes that share it take turns through an advisory lock on it.
// Any thread may call these.

struct PendingRecord
{
    std::filesystem::path path;
    std::string sha256;       // lower-case hex, as the file was written
    std::int64_t firstSeen{}; // seconds since 1970
};

// Where the queue lives.
std::filesystem::path PendingRecordsFile();
// Where the downloaded runs are remembered with the files they were saved to
// (device/SavedRuns.h): beside the queue, so both editions and the
// command-line tool share it.
std::filesystem::path SavedRunsFile();

// Adds `record` for the catalogue at `location`. False with `error` set when
// the queue cannot be written.
bool QueuePendingRecord(const CatalogueLocation& location, const PendingRecord& record,
                        std::string* error);

// Hands `catalogue` the records waiting for it; it must be open for writing.
// A record whose file is gone or is no longer a record is dropped (logged);
// one the catalogue cannot take now stays queued. Returns how many it took.
int AddPendingRecords(Catalogue& catalogue);
