// Records the host events the core sends, installed as the host's callback
// while it lives; answers from a table of scripted answers, 0 otherwise.
#pragma once

#include "core/host/host_event.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

// Callers get these by copy, so a record outlives both the callback and the recorder.
struct RecordedEvent {
    HostEvent event;
    intptr_t first;
    intptr_t second;
    std::string text;     // the first argument of the events that carry a text
    std::string caption;  // the second argument of ErrorMessage and InfoMessage, when given
};

// Keep one alive at a time: a second takes over Current(), and the end of either clears it. The
// test still has to pass Callback to SetHostCallback.
class HostRecorder {
public:
    HostRecorder() { Current() = this; }
    ~HostRecorder() { Current() = nullptr; }
    HostRecorder(const HostRecorder&) = delete;
    HostRecorder& operator=(const HostRecorder&) = delete;

    static int32_t Callback(int32_t code, intptr_t first, intptr_t second) {
        HostRecorder* self = Current();
        if (!self) return 0;
        auto event = static_cast<HostEvent>(code);
        RecordedEvent r{event, first, second, "", ""};
        // The text is copied here, so later checks never read through the raw argument; a zero
        // argument leaves it empty.
        if (CarriesText(event) && first) r.text = HostText(first);
        if ((event == HostEvent::ErrorMessage || event == HostEvent::InfoMessage) && second)
            r.caption = HostText(second);
        // Taken after the texts are built, and held for both the event list and the answer lookup.
        std::lock_guard<std::mutex> lock(self->mutex_);
        self->events_.push_back(r);
        auto answer = self->answers_.find(event);
        return answer == self->answers_.end() ? 0 : answer->second;
    }

    void Answer(HostEvent event, int32_t answer) {
        std::lock_guard<std::mutex> lock(mutex_);
        answers_[event] = answer;
    }
    std::vector<RecordedEvent> Events(HostEvent event) const {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<RecordedEvent> out;
        for (const RecordedEvent& r : events_)
            if (r.event == event) out.push_back(r);
        return out;
    }
    // Every event so far, in the order they came.
    std::vector<RecordedEvent> All() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return events_;
    }
    std::vector<std::string> Texts(HostEvent event) const {
        std::vector<std::string> out;
        // Events() takes the lock itself and the mutex is not recursive, so this method must not
        // hold it.
        for (const RecordedEvent& r : Events(event)) out.push_back(r.text);
        return out;
    }
    // The scripted answers stay in force.
    void Clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        events_.clear();
    }

private:
    // The callback receives no object, so it finds the recorder through this one pointer, which
    // all users of the header share.
    static HostRecorder*& Current() {
        static HostRecorder* current = nullptr;
        return current;
    }
    // Only for these events is the first argument read as a text; an event missing here is
    // recorded with an empty text.
    static bool CarriesText(HostEvent e) {
        return e == HostEvent::ConsoleText || e == HostEvent::ErrorMessage || e == HostEvent::CommandLine ||
               e == HostEvent::InfoMessage || e == HostEvent::AskYesNoCancel || e == HostEvent::AskYesNo ||
               e == HostEvent::LogLine || e == HostEvent::StatusText || e == HostEvent::TextCommand;
    }

    mutable std::mutex mutex_;
    std::vector<RecordedEvent> events_;
    std::map<HostEvent, int32_t> answers_;
};
