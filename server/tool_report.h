// Reports of outside programs for the web pages: a program run by its
// argument list, read to its end within a time limit.
#pragma once

#include <string>
#include <vector>

// The program's standard output (with its error output when asked) once it
// has ended. False, with nothing kept, when it could not start, printed
// nothing or had not ended within timeoutMs (it is then killed).
bool RunToolReport(const std::vector<std::string>& argv, bool withErrors, int timeoutMs, std::string& report);
