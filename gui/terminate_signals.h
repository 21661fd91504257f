// Ending the program from its terminal: Ctrl+C, a closed terminal or a plain
// kill would otherwise end it on the spot, losing prefs.xml and queue.xml. The
// first such signal only asks the main window to close (its timer notices
// within 250 ms and runs the ordinary exit sequence, stopping a run); a
// second one ends the program the default way, so a hung program can still be
// stopped.
#pragma once

void InstallTerminateSignals();
// True once a terminating signal has arrived.
bool TerminateRequested();
