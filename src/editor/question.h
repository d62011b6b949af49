#pragma once

#include <string>
#include <vector>

namespace karvell {

// A question a front end asks before work would be lost: a sentence and the
// answers on its buttons, the first the default and the last the one that
// changes nothing (what Escape and a close box choose).
struct Question {
    std::string text;
    std::vector<std::string> answers;
};

}  // namespace karvell
