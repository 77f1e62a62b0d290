// Runs one busy pause and nothing else, so that a profiler can count what the pause executes.

#include "platform/Pause.h"

int main() {
    quorvale::BusyPause();
    return 0;
}
