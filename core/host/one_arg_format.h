// printf-style formatting with exactly one argument, safe for formats that
// come from data files (translations): the first conversion takes the argument
// only when its type fits; every other conversion is written as it stands.
#pragma once

#include <initializer_list>
#include <string>
#include <variant>

using FormatArg = std::variant<long long, double, const char*>;

std::string FormatOneArg(const char* format, const FormatArg& arg, size_t maxLength = 511);
// The same with several arguments: each conversion whose type fits the next
// argument takes it; the others are written as they stand.
std::string FormatArgs(const char* format, std::initializer_list<FormatArg> args, size_t maxLength = 511);
