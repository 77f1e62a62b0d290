#pragma once

namespace quorvale {

// Qt's start-up looks for a platform to show windows on, and when it finds none it prints several
// lines about plugins and aborts with a core dump. Between these two calls, around the construction
// of the application, what Qt says is held back: when start-up fails the player is told instead,
// in one line, what the program needs, and the program ends with status 1; otherwise Qt's messages
// are passed on as they would have been.
void HoldStartUpMessages();
void PassOnStartUpMessages();

} // namespace quorvale
