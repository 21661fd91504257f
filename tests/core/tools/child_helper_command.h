// The command line that runs the test helper program (child_helper.cpp) with its steps.
#pragma once

#include "platform/command_line.h"

#include <string>

inline std::string HelperCommand(const std::string& steps) {
    return QuoteArgument(VELQ_CHILD_HELPER) + " " + steps;
}
