#pragma once

#include <stdexcept>

namespace karvell::cli {

// A command line that asks for something the program will not do; the
// program says why and exits with status 2 before touching any file.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace karvell::cli
