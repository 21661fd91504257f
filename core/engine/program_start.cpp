/*
 * Runs the start-up steps in a fixed order and stops at the first one that reports failure.
 * Definitions come first, then value files from the general to the user's own, then the program's
 * last step and the engine. Value files are optional here: their load results are not checked.
 */
#include "core/engine/program_start.h"

#include "core/tools/codec_defs.h"
#include "core/engine/engine.h"
#include "core/prefs/prefs.h"
#include "kzcommon/file_utils.h"
#include "kzcommon/value_utils.h"

#include <unistd.h>

void LoadProgramValueFiles() {
    LoadPresetFile("kzcore64.xml", nullptr, false);
    LoadPresetFile("defaults.xml", nullptr, false);
}

int StartProgram(EngineHost& host, const ProgramStart& start) {
    // Never the folder the program was started from: data files found there would be loaded instead.
    if (chdir(GetAppPath().c_str()) != 0) return ProgramFolderFailed;
    // The relative names here and in LoadProgramValueFiles depend on the folder change above.
    if (LoadCoreDefinitions(false, start.definitionsFile.c_str(), 0, "VelquarionPrefs") != 0)
        return ProgramDefinitionsFailed;
    LoadProgramValueFiles();
    if (IsUnderWine()) LoadPresetFile("wine.xml", nullptr, false);
    if (LoadCodecDefs(false, (GetAppPath() + "kzcodecs.xml").c_str(), 0) != 0) return ProgramCodecsFailed;
    // The hook is asked only now because its answer may depend on the definitions and codecs just
    // loaded.
    const std::string userPrefs = start.userPrefsPath ? start.userPrefsPath() : std::string();
    if (!userPrefs.empty()) LoadPresetFile(userPrefs.c_str(), nullptr, false);
    if (start.beforeEngine && !start.beforeEngine()) return ProgramStepRefused;
    // No definition file is passed, so InitEngine skips its own definition load and works with the
    // preferences loaded above.
    return InitEngine(&host) == EngineStarted ? ProgramStarted : ProgramEngineFailed;
}

const char* ProgramStartFailure(int result) {
    switch (result) {
        case ProgramFolderFailed: return "The program folder cannot be entered.";
        case ProgramDefinitionsFailed: return "Error initializing preference tree.";
        case ProgramCodecsFailed: return "Error loading codecs definition file.";
        case ProgramEngineFailed: return "Error initializing the core engine.";
        default: return "";
    }
}
