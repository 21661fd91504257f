/*
 * Splits a command line into arguments in one forward pass, and quotes single texts so that this
 * pass restores them. Both directions rest on one rule: a run of backslashes matters only when a
 * double quote follows it.
 */
#include "platform/command_line.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::vector<std::string> CommandLineToArgv(std::string_view line) {
    std::vector<std::string> argv;
    size_t i = 0;
    const size_t n = line.size();
    while (true) {
        while (i < n && IsBlank(line[i])) ++i;
        if (i >= n) break;
        std::string arg;
        // Quotes may open and close in the middle of an argument. A bare pair gives an empty
        // argument, and an unclosed quote runs to the end of the line.
        bool quoted = false;
        while (i < n && (quoted || !IsBlank(line[i]))) {
            if (line[i] == '\\') {
                size_t slashes = 0;
                while (i < n && line[i] == '\\') ++slashes, ++i;
                // Three backslashes and a quote give one backslash and a literal quote.
                if (i < n && line[i] == '"') {
                    arg.append(slashes / 2, '\\');
                    if (slashes % 2) {
                        arg += '"';
                        ++i;
                    }
                    // An even count leaves the quote to toggle below.
                } else {
                    arg.append(slashes, '\\');
                }
                continue;
            }
            if (line[i] == '"') {
                quoted = !quoted;
                ++i;
                continue;
            }
            arg += line[i++];
        }
        argv.push_back(std::move(arg));
    }
    return argv;
}

std::string QuoteArgument(std::string_view text) {
    // An empty text needs quotes, or it would vanish when split.
    if (!text.empty() && text.find_first_of(" \t\"") == std::string_view::npos) return std::string(text);
    return "\"" + EscapeInsideQuotes(text) + "\"";
}

std::string EscapeInsideQuotes(std::string_view text, bool closingQuoteFollows) {
    std::string escaped;
    size_t slashes = 0;
    for (char c : text) {
        if (c == '\\') {
            ++slashes;
            continue;
        }
        // Backslashes count only before a quote: double them there and escape the quote.
        if (c == '"') escaped.append(slashes * 2 + 1, '\\');
        else escaped.append(slashes, '\\');
        slashes = 0;
        escaped += c;
    }
    escaped.append(closingQuoteFollows ? slashes * 2 : slashes, '\\');
    return escaped;
}
