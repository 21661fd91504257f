// printf-style formatting with exactly one argument, safe for formats that
// come from data files (translations): the first conversion takes the argument
// only when its type fits; every other conversion is written as it stands.
#pragma once

#include <string>
#include <variant>

using FormatArg = std::variant<long long, double, const char*>;

std::string FormatOneArg(const char* format, const FormatArg& arg, size_t maxLength = 511);
