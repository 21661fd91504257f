/*
 * Drives an external player process by writing command lines to its input and reading answers from
 * its output. Play starts the process and a reader thread, waits for the length and then starts a
 * poll thread, which asks for the position and winds everything up at the end. The reader leaves
 * each answer with a running count under outputMutex_, and waiting callers watch that count.
 * commandMutex_ keeps commands and their answers in step, lifecycleMutex_ orders Play and Stop,
 * and atomic changes of state_ settle who ends the player.
 */
#include "gui/slave_player.h"

#include "core/host/host_event.h"
#include "core/host/logger.h"
#include "core/prefs/pref_access.h"
#include "gui/gui_calls.h"
#include "kzcommon/value_utils.h"
#include "platform/command_line.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace {

constexpr int kPollIntervalMs = 250;
constexpr int kReadChunk = 2047;
// No seek goes further than this many seconds either way.
constexpr double kSeekLimitSeconds = 1.0e7;
// The lock of one command waits for at most one answer of the command before it.
constexpr int kCommandLockMs = 2 * kAnswerTimeoutMs;
// Play may first have to stop the player before it, and then waits for the length.
constexpr int kLifecycleLockMs = kPlayTimeoutMs + 2 * kQuitTimeoutMs;

// The next blank-separated word of the command, in lower case (MPlayer reads commands in any case).
std::string TakeWord(std::string_view& command) {
    while (!command.empty() && std::isspace(static_cast<unsigned char>(command.front()))) command.remove_prefix(1);
    size_t end = 0;
    while (end < command.size() && !std::isspace(static_cast<unsigned char>(command[end]))) ++end;
    std::string word(command.substr(0, end));
    command.remove_prefix(end);
    // The cast matters: tolower is undefined for negative values, which bytes above 127 can be in
    // a plain char.
    for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return word;
}

bool StartsWithPausing(std::string_view command) { return TakeWord(command).starts_with("pausing"); }

// The slave command's first word after any "pausing" prefix.
std::string PlayerVerb(std::string_view command) {
    // Several prefixes may stand in a row: "pausing_keep pausing seek 5" gives "seek". An empty
    // command gives an empty word, which ends the loop.
    for (;;) {
        std::string word = TakeWord(command);
        if (!word.starts_with("pausing")) return word;
    }
}

std::string ProxySetting() {
    // A std::string must not be built from a null pointer, so null becomes an empty string.
    const char* proxy = GetPrefString("overall.generic.proxy");
    return proxy ? proxy : "";
}

// Seconds as milliseconds, truncated towards zero.
int32_t SecondsToMs(const std::string& seconds) {
    // "1.5" gives 1500. Results beyond 2.0e9 either way, and those that are not finite, give -1,
    // because converting a double that does not fit into int32_t is undefined.
    double value = ParseLeadingDouble(seconds) * 1000.0;
    if (!std::isfinite(value) || std::fabs(value) > 2.0e9) return -1;
    return static_cast<int32_t>(value);
}

}  // namespace

std::string BuildPlayerCommandLine(const std::string& executable, const std::string& options,
                                   const std::string& url, const std::string& proxy) {
    // With a proxy that names a scheme, its host part (the text after "://", hence the 3) is put
    // in front of the whole url; a proxy without a scheme is not used. A name with a leading dash,
    // such as "-x.avi", becomes "./-x.avi" so that the player does not take it for an option.
    std::string location = url;
    const size_t scheme = proxy.find("://");
    if ((url.starts_with("http://") || url.starts_with("ftp://")) && scheme != std::string::npos)
        location = "http_proxy://" + proxy.substr(scheme + 3) + "/" + url;
    else if (url.starts_with("-"))
        location = "./" + url;
    std::string line = "\"" + EscapeInsideQuotes(executable) + "\" ";
    // Added without quotes or escaping, so the text can hold several switches. The executable and
    // the location are each quoted as one argument.
    if (!options.empty()) line += options;
    line += " \"" + EscapeInsideQuotes(location) + "\" -nomsgcolor -quiet -slave -nolirc";
    return line;
}

bool IsSafePlayerCommand(std::string_view command) {
    // A line break would end the command and start a second one. The length of 3 is given because
    // the literal contains a NUL, at which the view would otherwise stop.
    if (command.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) return false;
    return PlayerVerb(command) != "run";
}

CSlavePlayer::CSlavePlayer() : process_(0) {}

CSlavePlayer::~CSlavePlayer() {
    const SlavePlayerState state = state_.load();
    if (state == SlavePlayerState::Playing || state == SlavePlayerState::Paused) Stop();
    // Needed even when playback ended by itself, since destroying a std::thread that is still
    // joinable terminates the program.
    if (poller_.joinable()) poller_.join();  // its end is bounded
    process_.Close();
}

// Like the options and the working folder, this takes effect at the next Play, which reads all
// three under the same lock.
void CSlavePlayer::SetExecutable(const std::string& executable) {
    std::lock_guard<std::mutex> lock(settingsMutex_);
    executable_ = executable;
}

void CSlavePlayer::SetOptions(const std::string& options) {
    std::lock_guard<std::mutex> lock(settingsMutex_);
    options_ = options;
}

void CSlavePlayer::SetWorkingFolder(const std::string& folder) {
    std::lock_guard<std::mutex> lock(settingsMutex_);
    workingFolder_ = folder;
}

void CSlavePlayer::Notify(SlavePlayerEvent kind, intptr_t value) {
    // The hook is loaded once, so a change between the test and the call cannot turn it into null.
    // It runs on whichever thread reports the event, including the reader and poll threads.
    if (SlavePlayerHook hook = eventHook_.load()) hook(static_cast<int32_t>(kind), value);
}

void CSlavePlayer::ChangeState(SlavePlayerState to) {
    // Stored before the event is sent, so a hook that asks for the state sees the new one.
    state_ = to;
    Notify(SlavePlayerEvent::StateChanged, static_cast<intptr_t>(to));
}

// The condition runs with outputMutex_ held, so it must not lock that mutex itself.
bool CSlavePlayer::WaitFor(const std::function<bool()>& done, int timeoutMs) {
    // On the GUI thread the call queue keeps moving; elsewhere this is a plain bounded wait.
    return WaitPumping(
        [&] {
            std::lock_guard<std::mutex> lock(outputMutex_);
            return done();
        },
        timeoutMs);
}

bool CSlavePlayer::WriteLine(std::string_view line) {
    std::string text(line);
    text += '\n';
    // A line that was only partly written counts as a failure.
    return process_.Write(text.data(), static_cast<int>(text.size())) == static_cast<int>(text.size());
}

void CSlavePlayer::CloseProcess() {
    // Not while another thread writes a command to it; every holder lets go within its answer's bound.
    PumpingLock lock(commandMutex_, -1);
    process_.Close();
}

void CSlavePlayer::StorePosition(const std::string& seconds) {
    // A value that is unreadable, negative or past the length is dropped and the last position
    // stays: with a length of 60000, "61" is ignored.
    const int32_t ms = SecondsToMs(seconds);
    if (ms >= 0 && ms <= lengthMs_.load()) positionMs_ = ms;
}

void CSlavePlayer::TakeLine(const std::string& line) {
    // The text belongs to the reader and is valid only during the call; a hook that needs it later
    // must copy it.
    Notify(SlavePlayerEvent::Output, reinterpret_cast<intptr_t>(line.c_str()));
    if (line.find("Video: no video") != std::string::npos) hasVideo_ = false;
    if (line.find("Audio: no sound") != std::string::npos) hasAudio_ = false;
    if (line.starts_with("ANS_")) {
        const size_t equals = line.find('=');
        if (equals == std::string::npos) return;
        // The prefix has 4 characters: "ANS_LENGTH=12.50" gives the name "LENGTH" and the value
        // "12.50".
        std::string name = line.substr(4, equals - 4);
        std::string value = line.substr(equals + 1);
        // Done before the count goes up, so a caller woken by the count already finds the new
        // position.
        if (name == "TIME_POSITION") StorePosition(value);
        std::lock_guard<std::mutex> lock(outputMutex_);
        lastAnswerName_ = std::move(name);
        lastAnswer_ = std::move(value);
        ++answerCount_;
    } else if (line.starts_with("Exiting...")) {
        std::lock_guard<std::mutex> lock(outputMutex_);
        exiting_ = true;
    }
}

void CSlavePlayer::ReadOutput() {
    // Holds an unfinished line between reads: "ANS_LEN" followed by "GTH=5" and a line break is
    // handled as one line.
    std::string pending;
    char buffer[kReadChunk + 1];
    for (;;) {
        const int n = process_.Read(buffer, kReadChunk);
        if (n <= 0) break;
        pending.append(buffer, static_cast<size_t>(n));
        size_t start = 0;
        for (size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1) {
            std::string line = pending.substr(start, end - start);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            TakeLine(line);
        }
        pending.erase(0, start);
    }
    // The last line may lack a line break. It is taken before outputEnded_ is set, so a waiting
    // caller can still receive an answer in it.
    if (!pending.empty()) TakeLine(pending);
    std::lock_guard<std::mutex> lock(outputMutex_);
    outputEnded_ = true;
}

bool CSlavePlayer::SendCommand(std::string_view command, std::string* answer) {
    // Emptied first, so an empty text afterwards tells the caller that no answer came, even when
    // true is returned.
    if (answer) answer->clear();
    if (!IsSafePlayerCommand(command)) {
        Logger().Log("Player command refused: " + std::string(command));
        return false;
    }
    PumpingLock lock(commandMutex_, kCommandLockMs);
    if (!lock.owns()) return false;
    std::string line(command);
    // A bare command would end the pause. A seek must still show the frame at its target, which
    // "pausing_keep" does; any other command keeps the picture and the position as they are.
    if (state_.load() == SlavePlayerState::Paused && !StartsWithPausing(command))
        line = (PlayerVerb(command) == "seek" ? "pausing_keep " : "pausing_keep_force ") + line;
    uint64_t before = 0;
    {
        std::lock_guard<std::mutex> output(outputMutex_);
        // Noted before the command is written. Read afterwards, the count could already include a
        // quick answer, and the wait would run to its limit.
        before = answerCount_;
    }
    if (!WriteLine(line)) return false;
    // The next answer of any name is accepted, which works because commandMutex_ stays held until
    // it arrives or the wait ends.
    if (answer && WaitFor([&] { return answerCount_ > before || outputEnded_; }, kAnswerTimeoutMs)) {
        std::lock_guard<std::mutex> output(outputMutex_);
        // Tested again because the wait also ends when the output does.
        if (answerCount_ > before) *answer = lastAnswer_;
    }
    return true;
}

bool CSlavePlayer::Play(const std::string& url, int32_t defaultLengthMs) {
    PumpingLock lifecycle(lifecycleMutex_, kLifecycleLockMs);
    if (!lifecycle.owns()) return false;
    const SlavePlayerState was = state_.load();
    if (was == SlavePlayerState::Playing || was == SlavePlayerState::Paused) Stop();
    // A player that ended by itself leaves its finished poll thread behind, and assigning a new
    // thread over a joinable one terminates the program.
    JoinThreads();
    // Any other state means that the earlier player is still being wound up.
    if (state_.load() != SlavePlayerState::Idle) return false;
    positionMs_ = 0;
    {
        std::lock_guard<std::mutex> output(outputMutex_);
        // Cleared before the new reader starts; otherwise a "LENGTH" left from the last player
        // would pass for this one's.
        answerCount_ = 0;
        lastAnswer_.clear();
        lastAnswerName_.clear();
        outputEnded_ = false;
        exiting_ = false;
    }
    std::string line, folder;
    {
        std::lock_guard<std::mutex> settings(settingsMutex_);
        line = BuildPlayerCommandLine(executable_, options_, url, ProxySetting());
        folder = workingFolder_;
    }
    process_.SetFlags(PipeStdin | PipeStdout);
    SendHostEvent(HostEvent::CommandLine, HostArg(line.c_str()));
    if (!process_.Run(line.c_str(), folder.empty() ? nullptr : folder.c_str())) {
        CloseProcess();
        return false;
    }
    process_.SetPriority(HighPriorityClass);  // refused without the privilege, which costs only smoothness
    hasVideo_ = true;
    hasAudio_ = true;
    // Has to run before the length is asked for, since answers are seen only through this thread.
    reader_ = std::thread([this] { ReadOutput(); });
    bool asked = false;
    {
        PumpingLock command(commandMutex_, kCommandLockMs);
        asked = command.owns() && WriteLine("get_time_length");
    }
    bool known = false;
    // Waits for this answer by name and longer than SendCommand would, because the player may
    // first have to open the media. Its exit or the end of its output cuts the wait short.
    if (asked)
        WaitFor([&] { return (answerCount_ > 0 && lastAnswerName_ == "LENGTH") || exiting_ || outputEnded_; },
                kPlayTimeoutMs);
    {
        std::lock_guard<std::mutex> output(outputMutex_);
        known = answerCount_ > 0 && lastAnswerName_ == "LENGTH";
        if (known) {
            const int32_t length = SecondsToMs(lastAnswer_);
            // An answer of 0, or one that cannot be used, is replaced by the caller's default.
            lengthMs_ = length > 0 ? length : defaultLengthMs;
        }
    }
    if (!known) {
        // The order matters: killing the process ends its output, that lets the reader finish, and
        // only then is the process closed under it.
        process_.Kill();
        reader_.join();
        CloseProcess();
        return false;
    }
    state_ = SlavePlayerState::Playing;
    // Reset before the thread starts, as a later reset could wipe out the flag of a thread that
    // has already ended.
    pollerDone_ = false;
    poller_ = std::thread([this] { PollPosition(); });
    return true;
}

void CSlavePlayer::PollPosition() {
    bool endedByPlayer = false;
    while (state_.load() != SlavePlayerState::Stopping) {
        bool ended = false;
        {
            std::lock_guard<std::mutex> output(outputMutex_);
            ended = outputEnded_ || exiting_;
        }
        int code = 0;
        if (ended || !process_.GetExitCode(&code)) {
            endedByPlayer = true;
            break;
        }
        // The reader takes the answer as the position; it is waited for so that no other caller
        // gets it. A query that could not be written is not an end: the player's end shows above.
        std::string answer;
        if (state_.load() == SlavePlayerState::Playing) SendCommand("get_time_pos", &answer);
        std::unique_lock<std::mutex> lock(wakeMutex_);
        // Stop wakes this at once through the condition; otherwise the next query follows after
        // the interval.
        wake_.wait_for(lock, std::chrono::milliseconds(kPollIntervalMs),
                       [this] { return state_.load() == SlavePlayerState::Stopping; });
    }
    if (endedByPlayer) {
        // Stop may be making the same change at this moment. The exchange lets one of the two
        // succeed, so Stopping is announced once. If Pause switched the state meanwhile, the loop
        // tries again from the new value.
        SlavePlayerState from = state_.load();
        while ((from == SlavePlayerState::Playing || from == SlavePlayerState::Paused) &&
               !state_.compare_exchange_weak(from, SlavePlayerState::Stopping)) {
        }
        if (from == SlavePlayerState::Playing || from == SlavePlayerState::Paused)
            Notify(SlavePlayerEvent::StateChanged, static_cast<intptr_t>(SlavePlayerState::Stopping));
    }
    // The player was asked to quit or has ended; one that is still there after the bound is ended.
    if (process_.Wait(kQuitTimeoutMs) != 1) process_.Kill();
    reader_.join();
    CloseProcess();
    positionMs_ = -1;
    ChangeState(SlavePlayerState::Idle);
    // Comes last, so whoever sees it set finds the state Idle and has next to nothing left to wait
    // for in the join.
    pollerDone_ = true;
}

int CSlavePlayer::Pause() {
    PumpingLock lock(commandMutex_, kCommandLockMs);
    // Read once the lock has been waited for, so two calls in quick succession toggle twice, from
    // Playing to Paused and back.
    SlavePlayerState was = state_.load();
    if (!lock.owns() || (was != SlavePlayerState::Playing && was != SlavePlayerState::Paused)) return -1;
    // MPlayer's command is a toggle, so the same word both pauses and resumes.
    if (!WriteLine("pause")) return -1;
    SlavePlayerState to = was == SlavePlayerState::Paused ? SlavePlayerState::Playing : SlavePlayerState::Paused;
    // A stop or the player's end that came meanwhile wins.
    if (!state_.compare_exchange_strong(was, to)) return -1;
    Notify(SlavePlayerEvent::StateChanged, static_cast<intptr_t>(to));
    return static_cast<int>(to);
}

bool CSlavePlayer::Seek(double value, int type) {
    // Types are MPlayer's: 0 is relative seconds, 1 a percentage and 2 an absolute time in
    // seconds. A value that is not a number would pass through the clamps, so it is refused here;
    // 130 with type 1 becomes 100.
    if (!std::isfinite(value) || type < 0 || type > 2) return false;
    if (type == 1) value = std::clamp(value, 0.0, 100.0);
    else if (type == 2) value = std::clamp(value, 0.0, kSeekLimitSeconds);
    else value = std::clamp(value, -kSeekLimitSeconds, kSeekLimitSeconds);
    if (!SendCommand("seek " + FormatFixed(value, 6) + " " + FormatInt(type), nullptr)) return false;
    std::string answer;
    // Brings the stored position up to date without waiting for the next poll. The text is not
    // used, but asking for it makes the call wait; a missing answer does not undo the seek.
    SendCommand("get_time_pos", &answer);
    return true;
}

int CSlavePlayer::Stop() {
    PumpingLock lifecycle(lifecycleMutex_, kLifecycleLockMs);
    SlavePlayerState from = state_.load();
    // Only the caller whose exchange succeeds goes on. A second Stop, or one that comes after the
    // player's own end, finds another state and returns -1.
    do {
        if (from != SlavePlayerState::Playing && from != SlavePlayerState::Paused) return -1;
    } while (!state_.compare_exchange_weak(from, SlavePlayerState::Stopping));
    Notify(SlavePlayerEvent::StateChanged, static_cast<intptr_t>(SlavePlayerState::Stopping));
    {
        PumpingLock command(commandMutex_, kCommandLockMs);
        // If this cannot be sent, the poll thread still kills the process once its own wait is
        // over.
        if (command.owns()) WriteLine("quit");
    }
    {
        // Taking the mutex for a moment closes a gap: the poll thread may have tested the state
        // but not yet gone to sleep, and would then miss the wake-up and sleep its full interval.
        std::lock_guard<std::mutex> lock(wakeMutex_);
    }
    wake_.notify_all();
    JoinThreads();
    return 0;
}

void CSlavePlayer::JoinThreads() {
    // The poll thread ends the player within its bound; a hook that stops the player from the
    // poll thread itself leaves the join to the next call from elsewhere.
    if (!poller_.joinable() || poller_.get_id() == std::this_thread::get_id()) return;
    // Waiting for the flag first keeps the GUI thread handling calls, which a plain join would
    // block, for instance while a hook on the poll thread needs that thread.
    WaitPumping([this] { return pollerDone_.load(); }, kQuitTimeoutMs + kAnswerTimeoutMs + kCommandLockMs);
    poller_.join();
}

CSlavePlayer& ThePlayer() {
    static CSlavePlayer player;
    return player;
}
