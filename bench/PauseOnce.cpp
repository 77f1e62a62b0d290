// Runs one busy pause and nothing else, so that a profiler can count what the pause executes.

#include "store/TransferSlot.h"

int main() {
    quorvale::BusyPause();
    return 0;
}
