// The base of the video encoders that start no program: they take the
// frames (and the samples) on the encode threads and write their files, if
// any, themselves. No process object, no pipes, no console to pump.
#pragma once

#include "core/job/video_encoder.h"

#include <string>

class CInProcessVideoEncoder : public CVideoEncoder {
public:
    // No console: the job starts no heartbeat, whose end would read as the
    // encoder's own and cut the sound short once the frames are through.
    CInProcessVideoEncoder() { flags = VideoEncNoConsole; }
    bool Open(TranscodeJob* job) override;
    // Nothing to start: the encoders that write files open them here.
    bool Launch(const char* command) override;
    // Paces the heartbeat thread: 500 ms, then true.
    bool WaitStarted(VideoProgress* statistics) override;

protected:
    // The file name a command line of one argument names (the job quotes the
    // values it puts into command lines); empty for any other command.
    static std::string NameOfCommand(const char* command);
    // The name a file of this final name is written under while the job runs:
    // its unfinished form, which only a finished run moves to the final name
    // and a failed one removes (unfinished_outputs.h).
    std::string WrittenName(const std::string& finalName) const;
    // The final name of a name the job handed out (its "$(DestFile)").
    std::string FinalName(const std::string& name) const;
};
