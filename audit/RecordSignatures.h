#pragma once

#include "audit/Signing.h"

#include <filesystem>
#include <string>
#include <vector>

class AuditSink;
class AuditTrail;

// The signatures of one record file: checking those beside it and making a
// new one, as the Data View, the caption and the report use them.

// Every statement in FILE.sig checked against the file as it is now, keys
// looked up in `trail` (null: every key is unknown). Empty when the file has
// no signatures.
std::vector<SignatureCheck> CheckRecordSignatures(const std::filesystem::path& record,
                                                  AuditTrail* trail);
// The summaries of the valid ones, oldest first.
std::vector<std::string> ValidSignatureSummaries(const std::vector<SignatureCheck>& checks);

struct SignRequest
{
    std::filesystem::path record;
    SignMeaning meaning = SignMeaning::Reviewed;
    std::string name;
    std::string reason;
    std::string passphrase;
    std::filesystem::path keyFile; // DefaultKeyFile() unless a test gives another
    KdfCost newKeyCost = KdfCost::Interactive();
};

struct SignOutcome
{
    bool signedOk = false;
    std::string error; // why not, one line
    bool madeKey = false;
    SignatureStatement statement;
};

// Signs the record: makes the key on first use (sealed with the passphrase),
// unseals it, registers it, keeps the statement in the catalogue and appends
// it to FILE.sig, entering the act (or its failure) in `audit`'s trail. Never
// signs without the trail: nothing is done when it cannot be written. GUI
// thread (the sink's).
SignOutcome SignRecordFile(const SignRequest& request, AuditSink& audit);
