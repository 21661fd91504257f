// The temporary and pass-log names of a job come from its source's path, so
// two jobs of one source at once (the same file queued twice and run by two
// workers, or streamed while it is transcoded) would write, read and delete
// each other's files. Each live job of a source therefore holds a number of
// its own; every job but the first adds it to those names.
#pragma once

#include <string>

class TempNameClaim {
public:
    TempNameClaim() = default;
    ~TempNameClaim() { Release(); }
    TempNameClaim(const TempNameClaim&) = delete;
    TempNameClaim& operator=(const TempNameClaim&) = delete;

    // Takes the lowest number that no other live claim of the source holds
    // (0 for the first); a claim of the same source keeps its number.
    void Claim(const std::string& source);
    void Release();
    // What the names add: "" for number 0 or no claim, else "_" and the number.
    std::string Suffix() const;

private:
    std::string source_;
    int number_ = -1;
};
