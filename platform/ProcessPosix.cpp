#include "Failure.h"
#include "Process.h"

#include <cstdlib>

namespace quorvale {

std::int64_t StartProgram(const std::string& /*command*/, int /*showMode*/) {
    throw Failure(kFileNotFound);
}

void EndProgram() {
    std::_Exit(EXIT_SUCCESS);
}

} // namespace quorvale
