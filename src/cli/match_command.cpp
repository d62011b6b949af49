#include "cli/match_command.h"

#include "cli/usage_error.h"

namespace karvell::cli {

int runMatchCommand(const MatchOptions&) {
    throw UsageError("match is not available yet: table files and matching come in a later version");
}

}  // namespace karvell::cli
