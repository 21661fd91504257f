/*
 * Lets an encoder run inside the job's own process: Open keeps the job, Launch succeeds at once
 * and WaitStarted just sleeps. The name helpers ask the kept job, so they depend on Open having
 * run.
 */
#include "encoders/in_process_video_encoder.h"

#include "core/job/transcode_job.h"
#include "platform/command_line.h"

#include <chrono>
#include <thread>
#include <vector>

namespace {
constexpr int kHeartbeatMs = 500;
}

bool CInProcessVideoEncoder::Open(TranscodeJob* job) {
    job_ = job;
    framesSent = 0;
    readsConsole = false;
    return true;
}

bool CInProcessVideoEncoder::Launch(const char*) { return true; }

bool CInProcessVideoEncoder::WaitStarted(VideoProgress*) {
    std::this_thread::sleep_for(std::chrono::milliseconds(kHeartbeatMs));
    return true;
}

// Without a job there is no unfinished form, and the name comes back unchanged.
std::string CInProcessVideoEncoder::WrittenName(const std::string& finalName) const {
    return job_ ? job_->unfinished.NameFor(finalName) : finalName;
}

std::string CInProcessVideoEncoder::FinalName(const std::string& name) const {
    return job_ ? job_->unfinished.FinalNameOf(name) : name;
}

// A null command counts as empty. "my film.jpg" in quotes is one argument and gives that name; enc
// -o x is three and gives empty text.
std::string CInProcessVideoEncoder::NameOfCommand(const char* command) {
    const std::vector<std::string> arguments = CommandLineToArgv(command ? command : "");
    return arguments.size() == 1 ? arguments.front() : std::string();
}
