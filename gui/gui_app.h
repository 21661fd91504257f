// The GUI toolkit's life: started once by the GUI thread before any window is
// made, stopped once after the last window has gone.
#pragma once

// 0 when the toolkit runs (the calling thread is then the GUI thread); -1
// when it cannot start (no display).
int StartGuiToolkit(int& argc, char** argv);
// Closes the call queue, clears the window table and shuts the toolkit down.
void StopGuiToolkit();
