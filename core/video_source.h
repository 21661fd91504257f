// CVideoSource: the base of the video sources, declared with the operation
// the core's variables use; the source family adds the rest.
#pragma once

#include "core/audio_source.h"

#include <string>

class CVideoSource : public CAudioSource {
public:
    const char* GetName() override { return "Default Source"; }
    // The input the decoder opens, in the form that stands between double
    // quotes on a command line (see JoinTaskPaths): the chosen video stream's
    // own file when it has one, the task's path alone while stacking, else the
    // paths of the task's join group with the separator between them.
    virtual std::string GetVideoSourcePath(Task* task, const char* separator);
};
