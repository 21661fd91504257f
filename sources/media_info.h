// The media-information probes: outside tools that tell what a source holds.
// CMediaInfo runs mediainfo for its plain report (kept as text) or for its
// XML report (read into the task's general fields, tags and stream
// descriptions); CMP4Info runs mp4info and reads its track table; CDravon
// finds nothing. Every run is bounded by a time limit.
#pragma once

#include <cstdint>
#include <string>

struct Task;

class CMediaTool {
public:
    virtual ~CMediaTool() = default;

    virtual bool CanHandle(int mode, Task* task);
    virtual void Reserved1() {}
    virtual bool Probe(int mode, Task* task) = 0;

    const std::string& GetText() const { return text; }

    std::string toolPath;            // the program run; a name alone is looked up on PATH
    int timeoutMs = 30000;           // a run that takes longer is ended and gives nothing
    std::string text;                // the report of the last text-mode run

protected:
    explicit CMediaTool(const char* tool) : toolPath(tool) {}
    // The tool's standard output for the arguments (quoted by the caller);
    // false when it could not start, printed nothing or ran out of time.
    bool RunTool(const std::string& arguments, std::string& output) const;
};

class CMediaInfo : public CMediaTool {
public:
    CMediaInfo() : CMediaTool("mediainfo") {}

    // Mode 0 keeps the plain report as text; any other mode fills the task.
    // A network source gives true and runs nothing.
    bool Probe(int mode, Task* task) override;
    bool GetInfoText(const char* path);
    // Runs the XML report for the task's source and fills the task; false
    // without output or when the report cannot be parsed.
    bool FillTaskFromMediaInfo(Task* task);
};

class CMP4Info : public CMediaTool {
public:
    CMP4Info() : CMediaTool("mp4info") {}

    // The mode is not used. False when the tool cannot run or prints no track table.
    bool Probe(int mode, Task* task) override;
};

class CDravon : public CMediaTool {
public:
    CDravon() : CMediaTool("") {}

    bool Probe(int, Task*) override { return false; }
};

// Fills the task from a mediainfo XML report ("OLDXML" schema, raw language);
// false when the text is no such report.
bool FillTaskFromMediaInfoXml(Task* task, const char* xml);
// Reads mp4info's track table into the task; false without its header row.
bool FillTaskFromMP4InfoText(Task* task, const char* text);

// "128 Kbps" -> 128000, "4.5 Mbps" -> 4500000.
int32_t ParseBitrateText(const char* text);
// "1h 2mn" -> 3720000, "3s 40ms" -> 3040.
int32_t ParseDurationText(const char* text);
