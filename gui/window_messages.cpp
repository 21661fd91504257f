/*
 * Numbers message names under a lock: the first new name gets 0xC000, the next 0xC001; null counts
 * as the empty name.
 */
#include "gui/window_messages.h"

#include <map>
#include <mutex>
#include <string>

uint32_t RegisterWindowMessageName(const char* name) {
    static std::mutex mutex;
    static std::map<std::string, uint32_t> numbers;
    std::lock_guard<std::mutex> lock(mutex);
    auto [it, added] = numbers.try_emplace(name ? name : "", MsgFirstRegistered + static_cast<uint32_t>(numbers.size()));
    return it->second;
}
