/*
 * Keeps a process-wide table of the numbers in use for each source, guarded by one mutex. A
 * claim's own fields are read outside that lock, so one claim must not be used by two threads at
 * once.
 */
#include "core/job/job_temp_names.h"

#include "kzcommon/value_utils.h"

#include <map>
#include <mutex>
#include <set>

namespace {

std::mutex claimsMutex;
// The numbers held by live jobs, by source.
std::map<std::string, std::set<int>> claims;

}  // namespace

void TempNameClaim::Claim(const std::string& source) {
    if (number_ >= 0 && source == source_) return;
    // Must run before the lock, since Release takes the same non-recursive mutex.
    Release();
    std::lock_guard<std::mutex> lock(claimsMutex);
    std::set<int>& held = claims[source];
    int number = 0;
    while (held.count(number)) ++number;
    // With 0 and 2 held, the new claim gets 1.
    held.insert(number);
    source_ = source;
    number_ = number;
}

void TempNameClaim::Release() {
    if (number_ < 0) return;
    std::lock_guard<std::mutex> lock(claimsMutex);
    auto it = claims.find(source_);
    if (it != claims.end()) {
        it->second.erase(number_);
        // Dropping empty sets keeps the table from growing with every source ever used.
        if (it->second.empty()) claims.erase(it);
    }
    number_ = -1;
    source_.clear();
}

std::string TempNameClaim::Suffix() const { return number_ > 0 ? "_" + FormatInt(number_) : std::string(); }
