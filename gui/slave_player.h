// The one external player the program drives in slave mode: MPlayer started on
// a file or URL with pipes on its standard input and output. Commands go in one
// a line; its output is read all the time, by lines, on a reader thread, and an
// answer is the ANS_ line that follows its command. A poll thread keeps the
// position up to date while it plays.
//
// Every wait is bounded: a player that never reports the media's length is
// ended after kPlayTimeoutMs, one that does not quit after kQuitTimeoutMs.
// Waits on the GUI thread keep its call queue moving.
#pragma once

#include "core/tools/child_process.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

enum class SlavePlayerState : int32_t { Idle = 0, Playing = 1, Paused = 2, Stopping = 3 };

enum class SlavePlayerEvent : int32_t {
    Output = 0,        // value: the line just read (zero-terminated, without its line break)
    StateChanged = 1,  // value: 0 closed, 1 playing again, 2 paused, 3 stopping or ended
};

// Receives every line the player writes and every change of state, on the
// thread that caused it (the reader or poll thread for the player's own doing).
using SlavePlayerHook = int (*)(int32_t kind, intptr_t value);

constexpr int kPlayTimeoutMs = 15000;
constexpr int kQuitTimeoutMs = 2000;
constexpr int kAnswerTimeoutMs = 1000;

// The player's command line: the executable and the location each one argument
// in double quotes, the options between them, then the slave switches. An
// "http://" or "ftp://" location goes through a proxy given with its scheme
// ("http_proxy://host:port/URL"); a location that begins with '-' is given as
// "./-..." so it is never taken for an option.
std::string BuildPlayerCommandLine(const std::string& executable, const std::string& options,
                                   const std::string& url, const std::string& proxy);

// True when a slave command may reach the player: one line (no CR, LF or NUL)
// whose verb, after any "pausing" prefix, is not "run" in any case (MPlayer
// hands run's argument to a shell).
bool IsSafePlayerCommand(std::string_view command);

class CSlavePlayer {
public:
    CSlavePlayer();
    ~CSlavePlayer();
    CSlavePlayer(const CSlavePlayer&) = delete;
    CSlavePlayer& operator=(const CSlavePlayer&) = delete;

    // Set before Play.
    void SetExecutable(const std::string& executable);
    void SetOptions(const std::string& options);
    // The folder the player runs in, where it writes its screenshots; empty: the program's own.
    void SetWorkingFolder(const std::string& folder);
    void SetEventHook(SlavePlayerHook hook) { eventHook_ = hook; }

    // Starts the player on url (stopping a playing or paused one first) and
    // returns once it has reported the media's length (true; a length of 0
    // becomes defaultLengthMs) or has ended, failed or stayed silent for
    // kPlayTimeoutMs (false, no player left).
    bool Play(const std::string& url, int32_t defaultLengthMs);
    // One command line, refused unless IsSafePlayerCommand; while paused it is
    // sent with a "pausing_keep" prefix so the player stays paused. With answer, the
    // value of the next ANS_ line within kAnswerTimeoutMs ("" when none came).
    // True when the whole line was written.
    bool SendCommand(std::string_view command, std::string* answer);
    // Toggles pause: the new state (1 or 2); -1 when no player plays or is paused, or the write failed.
    int Pause();
    // type 0 relative seconds, 1 percent, 2 absolute seconds. A value that is
    // not finite is refused; others are clamped to what the media allows.
    bool Seek(double value, int type);
    // Quits the player and waits for its threads (ending a player that has not
    // quit after kQuitTimeoutMs): 0, or -1 when none was playing or paused.
    int Stop();

    SlavePlayerState state() const { return state_.load(); }
    int32_t GetPosition() const { return positionMs_.load(); }
    int32_t lengthMs() const { return lengthMs_.load(); }
    bool hasVideo() const { return hasVideo_.load(); }
    bool hasAudio() const { return hasAudio_.load(); }

private:
    void ReadOutput();
    void PollPosition();
    void TakeLine(const std::string& line);
    bool WriteLine(std::string_view line);
    void CloseProcess();
    void StorePosition(const std::string& seconds);
    void Notify(SlavePlayerEvent kind, intptr_t value);
    void ChangeState(SlavePlayerState to);
    bool WaitFor(const std::function<bool()>& done, int timeoutMs);
    void JoinThreads();

    CChildProcess process_;
    std::atomic<SlavePlayerState> state_{SlavePlayerState::Idle};
    std::string options_;
    std::string executable_ = "mplayer";
    std::string workingFolder_;
    std::atomic<SlavePlayerHook> eventHook_{nullptr};
    std::atomic<int32_t> positionMs_{-1};
    std::atomic<int32_t> lengthMs_{0};
    std::atomic<bool> hasVideo_{true};
    std::atomic<bool> hasAudio_{true};

    std::recursive_timed_mutex lifecycleMutex_;  // one Play or Stop at a time
    std::recursive_timed_mutex commandMutex_;    // one command and its answer at a time
    std::mutex settingsMutex_;                   // executable_, options_ and workingFolder_
    std::mutex outputMutex_;                   // what the reader thread has seen
    std::condition_variable outputChanged_;
    uint64_t answerCount_ = 0;
    std::string lastAnswer_;
    std::string lastAnswerName_;
    bool outputEnded_ = false;
    bool exiting_ = false;

    std::thread reader_;
    std::thread poller_;
    std::atomic<bool> pollerDone_{true};
    std::mutex wakeMutex_;
    std::condition_variable wake_;
};

// The program's player, made on first use.
CSlavePlayer& ThePlayer();
