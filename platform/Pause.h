#pragma once

namespace quorvale {

// Counts a local counter from 1 to 1,000,000 with nothing else to do: the pause after each step
// of a transfer. It does not sleep or handle events, and no optimiser may drop the count.
void BusyPause();

} // namespace quorvale
