// velquarion: the program's entry. For now it loads the preference files, the
// codec definitions and the core's language table and reports through the
// logger on the console.
#include "core/codec_defs.h"
#include "core/core_strings.h"
#include "core/host_event.h"
#include "core/logger.h"
#include "core/prefs.h"
#include "encoders/muxers.h"
#include "kzcommon/file_utils.h"
#include "platform/pipe.h"

#include <cstdio>
#include <cstring>

namespace {

int32_t ConsoleEvents(int32_t event, intptr_t first, intptr_t) {
    if (event == static_cast<int32_t>(HostEvent::LogLine)) std::printf("%s\n", HostText(first));
    else if (event == static_cast<int32_t>(HostEvent::ErrorMessage)) std::printf("[alert] %s\n", HostText(first));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    IgnoreBrokenPipeSignal();
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("Velquarion\n");
        return 0;
    }
    SetHostCallback(ConsoleEvents);
    InstallMuxerFactory();
    RouteDiagnosticsToLog();
    std::string definitions = GetAppPath() + "kzcore.xml";
    if (LoadCoreDefinitions(false, definitions.c_str(), 0, "VelquarionPrefs") != 0) {
        std::fprintf(stderr, "Error initializing preference tree.\n");
        return 3;
    }
    LoadPresetFile("kzcore64.xml", nullptr, false);
    LoadPresetFile("defaults.xml", nullptr, false);
    std::string codecs = GetAppPath() + "kzcodecs.xml";
    if (LoadCodecDefs(false, codecs.c_str(), 0) != 0) {
        std::fprintf(stderr, "Error loading codecs definition file.\n");
        return -1;
    }
    std::string lang = GetAppPath() + "lang.xml";
    if (CoreStrings().Load(lang.c_str(), "kzcore", 0) != 0) {
        std::fprintf(stderr, "Language data cannot be loaded.\n");
        return 4;
    }
    Logger logger;
    logger.LogMessage("inited");
    return 0;
}
