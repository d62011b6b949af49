/*
 * Joins warning texts into one string; no warnings give an empty one.
 */
#include "common/warning.h"

namespace karvell {

std::string joinedWarnings(const Warnings& warnings) {
    std::string text;
    for (const Warning& warning : warnings) text += (text.empty() ? "" : "; ") + warning.text;
    return text;
}

}  // namespace karvell
