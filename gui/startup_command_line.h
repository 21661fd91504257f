// The program's command line: '-' keywords, compared exactly. "start",
// "exit" and "dropbox" stand alone; "preset", "assume" (yes, no, cancel,
// default), "plugin" and "prefs" take the next token as their value, and any
// other keyword swallows the next token unless that is a keyword itself. Every
// other token, bare or quoted (a quoted token is never a keyword), is a file.
// Pass 0 runs before start-up and queues nothing; pass 1 runs once the main
// window exists, loads "-preset" and queues the files. A relative file name
// is taken from the folder the program was started in; a file that is not
// there is said on the terminal (and queued all the same).
#pragma once

#include <string>
#include <vector>

struct CommandToken {
    std::string text;
    bool quoted = false;
};

// Blanks separate tokens; a token that begins with a double quote runs to the
// next one (or the end), blanks included, without its quotes.
std::vector<CommandToken> SplitCommandLine(const char* line);
// The program's arguments as tokens; an argument holding a blank is a quoted token.
std::vector<CommandToken> TokensFromArgv(int argc, char** argv);

// The number of files queued.
int ParseCommandLine(const std::vector<CommandToken>& tokens, int pass);
int ParseCommandLine(const char* commandLine, int pass);
