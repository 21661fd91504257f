// The start-up every program makes, so that the programs load the same data
// the same way: the program folder as the current folder (the data files'
// relative names are taken from there), the definition file and the value
// files beside it (kzcore64.xml, defaults.xml, wine.xml under Wine), the
// codec definitions, the user's prefs.xml, then the engine, which loads the
// core's language table and starts the web server when it is enabled. The
// program's own steps come in at their places through the hooks.
#pragma once

#include <functional>
#include <string>

struct EngineHost;

enum ProgramStartResult {
    ProgramStarted = 0,
    ProgramFolderFailed = -1,       // the program folder cannot be entered
    ProgramDefinitionsFailed = -2,  // the definition file
    ProgramCodecsFailed = -3,       // the codec definitions
    ProgramStepRefused = -4,        // beforeEngine answered false
    ProgramEngineFailed = -5,       // InitEngine
};

struct ProgramStart {
    std::string definitionsFile = "kzcore.xml";
    // Once the definitions and codecs are in (they name the data folder):
    // where the user's prefs.xml is. No hook, or an empty name: the program
    // runs on the defaults.
    std::function<std::string()> userPrefsPath;
    // After the user's prefs, before the engine starts; false ends the start-up.
    std::function<bool()> beforeEngine;
};

// The program's own value files over the definitions' defaults: kzcore64.xml, then defaults.xml.
void LoadProgramValueFiles();

// A ProgramStartResult. The host record (its callback filled in) goes to
// InitEngine; after a failure nothing of the engine is left open.
int StartProgram(EngineHost& host, const ProgramStart& start);
// What a failed start-up tells the user; empty for ProgramStarted and ProgramStepRefused (the hook told it).
const char* ProgramStartFailure(int result);
