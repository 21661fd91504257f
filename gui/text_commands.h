// Text commands: the program's internal command bus. A command is a verb,
// optionally followed by one blank and an argument (everything after the first
// blank), delivered to the main window and carried out on the GUI thread by
// CDlgMainBase::OnTextCommand. Verbs are compared exactly.
#pragma once

#include <cstdint>
#include <string>

struct TextCommand {
    std::string verb;
    std::string argument;  // empty when there is none
    bool hasArgument = false;
};
TextCommand SplitTextCommand(const char* text);

// "seek": "+" or a blank seeks forward by the number after it, "-" back by
// the whole argument, anything else to the number; type 0 relative, 2 absolute.
struct SeekRequest {
    float seconds = 0.0f;
    int type = 0;
};
bool ParseSeekArgument(const std::string& argument, SeekRequest* request);

// "preview"/"play": a window number, optionally followed by ",x,y,w,h".
struct PreviewArgument {
    uintptr_t window = 0;
    bool sized = false;
    int width = 0;
    int height = 0;
};
PreviewArgument ParsePreviewArgument(const std::string& argument);
// The player options of a preview in a window of that size with that colour key.
std::string PreviewOptions(uint32_t colorKey, int width, int height, int rotateMode);

// Commands that arrive from the network (the web interface, XML-RPC) or from
// downloaded documents (the feed's notify action) pass this list: nothing
// from there loads a library or a file of its choosing, talks to the player's
// slave protocol or answers a core's question.
bool IsRemoteCommandAllowed(const char* text);
// Carries out such a command on the GUI thread and waits for it; its second
// argument is never a window or a task. 0 when carried out, -1 when refused
// (the refusal is logged) or when there is no main window.
int SendRemoteTextCommand(const char* text);
// Queues such a command for the GUI thread and returns at once, for senders
// that must not wait (a command may open a dialog): 0 queued, -1 refused
// (logged) or when the GUI is gone.
int PostRemoteTextCommand(const char* text);
