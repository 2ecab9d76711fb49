#pragma once

namespace platform {

// Lets a window repaint and take a click during a long loop. Each call costs a system call
// even when nothing waits, so loops that call it for every line are served at most every
// 20 ms (fifty times a second: a click or a repaint never waits longer than that).
void processPendingEvents();

// Waits `ms` milliseconds while windows stay painted and clickable (a pause between
// reconnection attempts).
void waitServingEvents(int ms);

}  // namespace platform
