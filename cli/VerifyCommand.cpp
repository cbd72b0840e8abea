// The "verify" verb: the tamper check of record files against the hashes the
// catalogue kept when it first saw them.
#include "catalogue/Catalogue.h"
#include "cli/CliText.h"
#include "cli/Commands.h"
#include "model/TextFormat.h"
#include "model/Texts.h"
#include "model/TimeText.h"

#include <iostream>
#include <memory>

namespace {

// Exit codes beyond 0-3: a modified file outranks one the catalogue lacks.
constexpr int kExitModified = 4;
constexpr int kExitNotCatalogued = 5;

struct VerifyCliOptions
{
    std::string catalogue;
    std::vector<std::string> files;
    bool all = false;
};

int RunVerify(const VerifyCliOptions& o)
{
    if (o.files.empty() == !o.all) {
        PrintError(FormatPrintf(Text(TextId::CliMissingOption).data(), "FILE, --all"));
        return 2;
    }
    std::string error;
    const std::unique_ptr<Catalogue> catalogue = Catalogue::Open(o.catalogue, &error);
    if (!catalogue) {
        PrintError(FormatPrintf(Text(TextId::CatCannotOpen).data(), error.c_str()));
        return 1;
    }
    std::vector<VerifyResult> results;
    if (o.all) {
        results = catalogue->VerifyAll();
    } else {
        for (const std::string& file : o.files) {
            results.push_back(catalogue->Verify(file));
        }
    }
    int exitCode = 0;
    for (const VerifyResult& r : results) {
        const std::string path = TerminalSafe(r.path);
        switch (r.state) {
        case VerifyState::Unchanged:
            std::cout << FormatPrintf(Text(TextId::CatVerifyUnchanged).data(), path.c_str())
                      << '\n';
            break;
        case VerifyState::Modified:
            std::cout << FormatPrintf(Text(TextId::CatVerifyModified).data(), path.c_str(),
                                      IsoLocalTimeWithOffset(r.firstIndexed).c_str())
                      << '\n';
            exitCode = kExitModified;
            break;
        case VerifyState::NotCatalogued:
            std::cout << FormatPrintf(Text(TextId::CatVerifyNotCatalogued).data(), path.c_str())
                      << '\n';
            exitCode = exitCode == 0 ? kExitNotCatalogued : exitCode;
            break;
        case VerifyState::Unreadable:
            std::cout << FormatPrintf(Text(TextId::CatVerifyUnreadable).data(), path.c_str())
                      << '\n';
            exitCode = exitCode == 0 ? 1 : exitCode;
            break;
        }
    }
    return exitCode;
}

} // namespace

void AddVerifyCommand(CLI::App& app, CliContext& context, CliAction& action)
{
    auto o = std::make_shared<VerifyCliOptions>();
    CLI::App* verify = app.add_subcommand("verify", std::string(Text(TextId::CatHelpVerify)));
    verify->add_option("FILE", o->files, std::string(Text(TextId::CatHelpVerifyFiles)));
    verify->add_flag("--all", o->all, std::string(Text(TextId::CatHelpVerifyAll)));
    verify->add_option("--catalogue", o->catalogue, std::string(Text(TextId::CatHelpCatalogue)));
    verify->callback([o, &context, &action] {
        action = [o, &context] {
            if (o->catalogue.empty()) { // the option after the verb wins
                o->catalogue = context.catalogue;
            }
            return RunVerify(*o);
        };
    });
}
