#include "cli/info_command.h"

#include <cstdio>
#include <exception>

#include "cli/level_info.h"
#include "cli/messages.h"
#include "common/text.h"

namespace karvell::cli {

int runInfoCommand(const InfoOptions& options) {
    int status = 0;
    nlohmann::json all = nlohmann::json::array();
    bool first = true;
    for (const std::string& path : options.levels) {
        try {
            const LevelInfo info = inspectLevel(path);
            printWarnings(path, info.warnings);
            if (options.json) {
                all.push_back(infoJson(info));
            } else {
                std::printf("%s%s", first ? "" : "\n", infoText(info).c_str());
                first = false;
            }
        } catch (const std::exception& e) {
            std::fprintf(stderr, "karvell-cli: %s\n", statusSentence(e.what()).c_str());
            status = 1;
        }
    }
    // A path need not be UTF-8; JSON text must be, so such bytes become U+FFFD.
    if (options.json)
        std::printf("%s\n", all.dump(2, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
    return status;
}

}  // namespace karvell::cli
