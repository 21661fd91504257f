// Command lines are built as single texts in the Windows form (blanks
// between arguments, double quotes around paths); here they become argv
// vectors for exec, by the rules the Microsoft C runtime uses to split
// them, so a text quoted by QuoteArgument comes back exactly as it was:
//   - blanks (space, tab) outside quotes separate arguments;
//   - a double quote toggles quoting and is dropped;
//   - 2n backslashes before a quote give n backslashes, and the quote toggles;
//   - 2n+1 backslashes before a quote give n backslashes and a literal quote;
//   - any other backslash is literal.
// Bytes above 127 (UTF-8) pass through unchanged. The program name follows
// the same rules as the other arguments.
#pragma once

#include <string>
#include <string_view>
#include <vector>

std::vector<std::string> CommandLineToArgv(std::string_view commandLine);

// The text in the form that CommandLineToArgv reads back as this one argument:
// unchanged when it needs no quoting, else in double quotes with backslashes
// and quotes escaped.
std::string QuoteArgument(std::string_view text);
// The text as it must stand between a pair of double quotes to read back as
// itself: quotes escaped, and the backslashes before them doubled; trailing
// backslashes are doubled too when the closing quote follows them.
std::string EscapeInsideQuotes(std::string_view text, bool closingQuoteFollows = true);
