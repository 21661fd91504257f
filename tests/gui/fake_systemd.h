// Fake systemctl and loginctl programs first on PATH, which record their
// arguments instead of switching the test machine off; a "refuse" file makes
// them fail.
#pragma once

#include "tests/support/temp_dir.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string>

class FakeSystemdTools {
public:
    FakeSystemdTools() : oldPath_(std::getenv("PATH") ? std::getenv("PATH") : "") {
        for (const char* tool : {"systemctl", "loginctl"}) {
            std::string fake = dir_.file(tool);
            WriteFile(fake, "#!/bin/sh\necho \"" + std::string(tool) + " $*\" >> '" + log() + "'\n[ -e '" +
                                dir_.file("refuse") + "' ] && exit 1\nexit 0\n");
            chmod(fake.c_str(), 0755);
        }
        setenv("PATH", (dir_.path() + ":" + oldPath_).c_str(), 1);
        setenv("XDG_SESSION_ID", "c7", 1);
    }
    ~FakeSystemdTools() {
        setenv("PATH", oldPath_.c_str(), 1);
        unsetenv("XDG_SESSION_ID");
    }
    FakeSystemdTools(const FakeSystemdTools&) = delete;
    FakeSystemdTools& operator=(const FakeSystemdTools&) = delete;

    std::string log() const { return dir_.file("calls.log"); }
    std::string calls() const { return ReadFile(log()); }
    void clear() const { std::remove(log().c_str()); }
    void refuse() const { WriteFile(dir_.file("refuse"), ""); }

private:
    TempDir dir_;
    std::string oldPath_;
};
