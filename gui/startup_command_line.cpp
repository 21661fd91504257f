/*
 * Turns the command line into tokens, from one string or from argv, and applies them in order to
 * the shared start-up state. ParseCommandLine gives keywords their values through ApplyValue and
 * sends the remaining tokens through QueueFile to the task list. The same line can be parsed in
 * both passes: settings are simply applied again in pass 1, while preset loading and queuing wait
 * for it.
 */
#include "gui/startup_command_line.h"

#include "gui/preset_switch.h"
#include "gui/startup_state.h"
#include "gui/task_list_link.h"
#include "gui/terminal_output.h"
#include "kzcommon/file_utils.h"

#include <strings.h>

namespace {

// A lone "-" also counts and becomes a keyword with an empty name, which then waits for a value.
bool IsKeyword(const CommandToken& token) { return !token.quoted && !token.text.empty() && token.text[0] == '-'; }

void SetAssumedAnswer(const std::string& value) {
    static constexpr const char* kValues[] = {"yes", "no", "cancel", "default"};
    // The list's order must match the enum from AssumeYes on: "cancel" is at 2, so 1 + 2 gives
    // AssumeCancel. An unknown word keeps the earlier answer.
    for (int i = 0; i < 4; ++i)
        if (strcasecmp(value.c_str(), kValues[i]) == 0) TheStartup().assumedAnswer = AssumeYes + i;
}

void ApplyValue(const std::string& keyword, const std::string& value, int pass) {
    StartupState& s = TheStartup();
    if (keyword == "preset") {
        if (pass == 1) LoadPresetOverDefaults(value.c_str(), false);
    } else if (keyword == "assume") {
        SetAssumedAnswer(value);
    } else if (keyword == "plugin") {
        // The first value wins, in the second pass too, because pluginNamed stays set; for prefs
        // the last one wins.
        if (!s.pluginNamed) s.pluginName = value;
        s.pluginNamed = true;
    } else if (keyword == "prefs") {
        s.definitionsFile = value;
    }
}

// A relative name is the user's, from the folder the program was started in;
// an address ("http://...", "dvd:...") is left as it is.
std::string FromStartFolder(const std::string& name) {
    const std::string& folder = TheStartup().startFolder;
    if (name.empty() || name[0] == '/' || folder.empty() || name.find(':') != std::string::npos) return name;
    return folder + (folder.back() == '/' ? "" : "/") + name;
}

// Queued all the same (its drive may come back before the queue runs), but said at once.
void SayWhenMissing(const std::string& path) {
    if (path[0] == '/' && !FileExist(path.c_str())) WriteTerminalLine(path + ": no such file or folder");
}

int QueueFile(const std::string& name) {
    const std::string path = FromStartFolder(name);
    SayWhenMissing(path);
    return TaskList().addFile(path.c_str());
}

}  // namespace

std::vector<CommandToken> SplitCommandLine(const char* line) {
    std::vector<CommandToken> tokens;
    if (!line) return tokens;
    for (const char* p = line; *p;) {
        if (*p == ' ' || *p == '\t') {
            ++p;
            continue;
        }
        CommandToken token;
        if (*p == '"') {
            const char* end = p + 1;
            while (*end && *end != '"') ++end;
            // Without a closing quote end rests on the terminating null, and p stops there instead
            // of stepping past it.
            token = {std::string(p + 1, end), true};
            p = *end ? end + 1 : end;
        } else {
            const char* end = p;
            while (*end && *end != ' ' && *end != '\t') ++end;
            token.text.assign(p, end);
            p = end;
        }
        tokens.push_back(std::move(token));
    }
    return tokens;
}

std::vector<CommandToken> TokensFromArgv(int argc, char** argv) {
    std::vector<CommandToken> tokens;
    for (int i = 1; i < argc; ++i) {
        std::string text = argv[i];
        // The shell has already removed the quotes, so a blank is the only trace of them left. The
        // search must come before text is moved away.
        bool quoted = text.find_first_of(" \t") != std::string::npos;
        tokens.push_back({std::move(text), quoted});
    }
    return tokens;
}

int ParseCommandLine(const std::vector<CommandToken>& tokens, int pass) {
    StartupState& s = TheStartup();
    int queued = 0;
    std::string pending;  // a keyword waiting for its value
    bool waiting = false;
    for (const CommandToken& token : tokens) {
        if (IsKeyword(token)) {
            std::string word = token.text.substr(1);
            // A keyword drops one still waiting: "-assume -start" sets no answer but does set
            // startFlag.
            waiting = false;
            if (word == "start") s.startFlag = true;
            else if (word == "exit") quitAfterRun = true;
            else if (word == "dropbox") s.dropBoxName.clear();
            else {
                pending = word;
                waiting = true;
            }
            continue;
        }
        if (waiting) {
            ApplyValue(pending, token.text, pass);
            waiting = false;
            continue;
        }
        if (pass == 1 && !token.text.empty()) queued += QueueFile(token.text);
    }
    return queued;
}

int ParseCommandLine(const char* commandLine, int pass) { return ParseCommandLine(SplitCommandLine(commandLine), pass); }
