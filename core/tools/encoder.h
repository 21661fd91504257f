// CEncoder: the base of every media tool (sources, encoders, multiplexers).
// It owns the child process that runs the tool and the CPU meter that
// watches it, and gives the jobs one table of operations through which they
// start, throttle, read and measure every tool alike. The families add their
// own operations after these.
#pragma once

#include "core/tools/child_process.h"
#include "core/tools/cpu_usage.h"
#include "core/host/logger.h"

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>

class CXML;
struct Task;
struct TranscodeJob;

class CEncoder {
public:
    CEncoder() = default;
    virtual ~CEncoder();
    CEncoder(const CEncoder&) = delete;
    CEncoder& operator=(const CEncoder&) = delete;

    virtual bool IsReady(int flag);
    virtual void Finish(int index);
    virtual int WriteVideo(const void* data, int length);
    virtual int WriteAudio(const void* data, int length);
    virtual bool IsAudioEncoder();
    // The display name; every class gives its own.
    virtual const char* GetName() = 0;
    virtual std::string GetVersionInfo(Task* task);
    virtual bool Prepare(TranscodeJob* job);
    virtual int GetBitrate(Task* task);
    virtual int Reserved9();
    // Resumes (true) or suspends (false) the child; false without a process object.
    virtual bool ResumeProcess(bool resume);
    // Pauses the child for that long; nothing for 0 or less or without a process object.
    virtual void SuspendFor(int milliseconds);
    // A fresh process object with those flags, and a fresh CPU meter.
    virtual void CreateProcessObject(uint32_t processFlags);
    // Closes the process object (ending a child that still runs) and drops it with the meter.
    virtual void DestroyProcessObject();
    // The priority class (0: the one configured for child processes), then the
    // affinity "overall.audio.encAffinity"; the outcome of the affinity step.
    virtual bool SetPriority(uint32_t priorityClass);
    // The child's console output; -1 without a process object.
    virtual int ReadOutput(void* buffer, int size);
    // A descriptor of the caller's own (close-on-exec) on the encoded output of
    // output "-", for a reader that polls: by default the child's standard
    // output; -1 when there is none.
    virtual int DupOutputFd();
    // Whether a format name is one of GetFormats' '|'-separated names (true without a list or name).
    virtual bool IsFormatSupported(const char* formatName);
    virtual const char* GetExtension();
    // The child's process id; 0 without a started child.
    virtual pid_t GetProcessId();
    // The child's load in percent of one processor over the processor count; -1 without a meter.
    virtual float GetCpuUsage();
    // The accepted format names joined by '|', or null for no list.
    virtual const char* GetFormats();

    // Appends the command line that the template under the document's cursor
    // builds (codec definitions), with the task's variables when a task is
    // given. May set the extension and the flag bits RawPcm, ReadsSource and TagsItself.
    void BuildCommandLine(Task* task, CXML& document, std::string& out);
    // The condition of the "if" or "ifnot" element under the cursor.
    bool TestCondition(Task* task, CXML& document);

    // The priority class (0: the one configured for child processes), then the
    // affinity that the preference key holds; false without a process object.
    bool ApplyPriority(uint32_t priorityClass, const char* affinityKey);

    // Whether a format name is one of the list's '|'-separated names (true without a list or name).
    static bool FormatListHas(const char* list, const char* formatName);
    // Closes a positive descriptor; the field becomes 0 in every case.
    static void CloseFd(int& fd);

    uint32_t flags = 0;  // bits defined by each family
    std::unique_ptr<CChildProcess> process;
    std::unique_ptr<CCpuUsage> cpuMeter;
    std::string name;  // the tool's entry in the codec definitions; empty for others
    uint64_t outputBytes = 0;
    Logger log;
    std::string extension = "out";
    std::string commandText;  // the command line an encoder or multiplexer built last
};

// The console text of a tool run with an argument text (null for none), cut
// to its version text: from the start marker when given and found, up to the
// end marker when given and found, else up to the first empty line. Empty
// when the path is empty, the tool cannot start or prints nothing. A tool
// that does not end is read for at most timeoutMs and then killed.
std::string GetToolOutput(const char* toolPath, const char* arguments, const char* endMarker,
                          const char* startMarker, int timeoutMs = 5000);
