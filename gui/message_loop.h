// The GUI thread's message loop and the quit message that ends it.
#pragma once

// Runs the toolkit's main loop until a quit message arrives: its exit code.
int RunMessageLoop();
// Ends the message loop with the exit code, from any thread. A quit that
// arrives while a modal dialog runs takes effect once that dialog has ended.
void PostQuitMessage(int exitCode);
// Forgets a quit that came after the loop ended, before the loop runs again.
void DiscardQuitMessage();
// Closes every modal dialog that is open, as its close box would (a prompt
// then gives its time-out answer): the number of those asked to close.
int CloseModalDialogs();
