// While a job runs, every output file it writes in place of a finished one
// carries a name that marks it unfinished: hidden, in the output's own folder
// (so that the move to the final name is one rename), with the writing
// process's id and the extension last (tools choose their format by it):
// "folder/.name.part-PID-N.ext". Only a finished run moves it to its final
// name, so a run that fails or is killed never leaves a file that looks done.
// A record of the names, kept in the temporary folder while the job runs,
// lets a later start remove what a killed run left (leftover_files.h).
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The unfinished form of a final name for the process and job serial.
std::string UnfinishedName(const std::string& finalName, long pid, int serial);
// The process id an unfinished name (a file name, without folder) carries; -1
// when it is not one.
long UnfinishedNameOwner(std::string_view fileName);
// The record's file name, "kzpart" PID "-" N ".txt", and the process id of a
// file name that begins like one (-1 otherwise).
std::string UnfinishedRecordName(long pid, int serial);
long UnfinishedRecordOwner(std::string_view fileName);

class UnfinishedOutputs {
public:
    // (unfinished name, final name)
    using NamePair = std::pair<std::string, std::string>;

    UnfinishedOutputs() = default;
    ~UnfinishedOutputs() { End(); }
    UnfinishedOutputs(const UnfinishedOutputs&) = delete;
    UnfinishedOutputs& operator=(const UnfinishedOutputs&) = delete;

    // From now on NameFor hands out unfinished names, listed in a record in
    // the folder (with its separator; none without a folder).
    void Begin(const std::string& recordFolder);
    // The name the job writes the final name's file under: its unfinished
    // form while begun, else the name itself.
    std::string NameFor(const std::string& finalName);
    // The final name of an unfinished name handed out; other names unchanged.
    std::string FinalNameOf(const std::string& name) const;
    // Every name handed out since Begin.
    std::vector<NamePair> Names() const;
    // Stops handing out unfinished names and removes the record; the files
    // themselves are left to the caller.
    void End();

private:
    void SaveRecord();

    mutable std::mutex mutex_;
    bool begun_ = false;
    int serial_ = 0;
    std::string record_;
    std::vector<NamePair> names_;
};
