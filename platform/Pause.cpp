#include "platform/Pause.h"

#include <cstdint>

namespace quorvale {

void BusyPause() {
    // volatile makes every step a real load and store, so the count survives any optimisation.
    constexpr std::int32_t kSteps = 1'000'000;
    volatile std::int32_t counter = 1;
    while (counter <= kSteps)
        counter = counter + 1;
}

} // namespace quorvale
