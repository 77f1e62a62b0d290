/*
 * Ends the process with success, running no destructors or atexit handlers.
 */
#include "platform/Process.h"

#include <cstdlib>

namespace quorvale {

void EndProgram() {
    std::_Exit(EXIT_SUCCESS);
}

} // namespace quorvale
