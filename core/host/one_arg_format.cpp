/*
 * Formats text from a template without trusting its conversions to match the arguments. FormatArgs
 * walks the template and isolates each conversion, KindOf classifies its letter, and Convert
 * passes it to snprintf only when the argument's type fits. What does not fit is copied unchanged
 * and leaves the argument for the next conversion.
 */
#include "core/host/one_arg_format.h"

#include <cstdio>
#include <cstring>
#include <optional>

namespace {

enum class Kind { Integer, Unsigned, Float, Text, Char, Other };

Kind KindOf(char conversion) {
    switch (conversion) {
        case 'd': case 'i': return Kind::Integer;
        case 'u': case 'x': case 'X': case 'o': return Kind::Unsigned;
        case 'f': case 'F': case 'g': case 'G': case 'e': case 'E': return Kind::Float;
        case 's': return Kind::Text;
        case 'c': return Kind::Char;
        default: return Kind::Other;
    }
}

// One conversion with the argument, or nothing when the types do not fit.
std::optional<std::string> Convert(const std::string& spec, Kind kind, const FormatArg& arg) {
    char buffer[1024];
    int n = -1;
    if ((kind == Kind::Integer || kind == Kind::Char) && std::holds_alternative<long long>(arg)) {
        // The stored value is a long long, so the letter is replaced to match: "%5d" becomes
        // "%5lld".
        std::string s = spec.substr(0, spec.size() - 1) + (kind == Kind::Char ? "c" : "lld");
        if (kind == Kind::Char) n = std::snprintf(buffer, sizeof buffer, s.c_str(), static_cast<int>(std::get<long long>(arg)));
        else n = std::snprintf(buffer, sizeof buffer, s.c_str(), std::get<long long>(arg));
    } else if (kind == Kind::Unsigned && std::holds_alternative<long long>(arg)) {
        std::string s = spec.substr(0, spec.size() - 1) + "ll" + spec.back();
        n = std::snprintf(buffer, sizeof buffer, s.c_str(), static_cast<unsigned long long>(std::get<long long>(arg)));
    } else if (kind == Kind::Float && std::holds_alternative<double>(arg)) {
        n = std::snprintf(buffer, sizeof buffer, spec.c_str(), std::get<double>(arg));
    } else if (kind == Kind::Text && std::holds_alternative<const char*>(arg)) {
        const char* text = std::get<const char*>(arg);
        n = std::snprintf(buffer, sizeof buffer, spec.c_str(), text ? text : "(null)");
    }
    // Still -1 when no branch fitted the argument, and negative too when snprintf failed.
    if (n < 0) return std::nullopt;
    // snprintf returns the length it wanted, not what it stored, so a longer result is cut to the
    // 1023 characters in the buffer.
    return std::string(buffer, static_cast<size_t>(n) < sizeof buffer ? static_cast<size_t>(n) : sizeof buffer - 1);
}

}  // namespace

std::string FormatOneArg(const char* format, const FormatArg& arg, size_t maxLength) {
    return FormatArgs(format, {arg}, maxLength);
}

std::string FormatArgs(const char* format, std::initializer_list<FormatArg> args, size_t maxLength) {
    std::string out;
    if (!format) return out;
    const FormatArg* next = args.begin();
    for (const char* p = format; *p;) {
        if (*p != '%') {
            out += *p++;
            continue;
        }
        if (p[1] == '%') {
            out += '%';
            p += 2;
            continue;
        }
        // Flags, width, precision and a length modifier, then the conversion.
        const char* q = p + 1;
        while (*q && std::strchr("-+ #0", *q)) ++q;
        while (*q >= '0' && *q <= '9') ++q;
        // A '*' is not skipped here, so "%*d" is classed by its '*' as Other and no width is ever
        // read from a missing argument.
        if (*q == '.') {
            ++q;
            while (*q >= '0' && *q <= '9') ++q;
        }
        // Taken before the length modifier, which is dropped because Convert supplies its own:
        // "%ld" arrives there as "%d".
        std::string lengthless(p, q);
        while (*q && std::strchr("hlLqjzt", *q)) ++q;
        // The template ended inside a conversion, so the rest is copied as it stands.
        if (!*q) {
            out.append(p);
            break;
        }
        Kind kind = KindOf(*q);
        std::optional<std::string> converted;
        // With the template "%s %d" and the single argument 5, "%s" does not fit and stays, then
        // "%d" takes the 5, giving "%s 5".
        if (next != args.end() && kind != Kind::Other) converted = Convert(lengthless + *q, kind, *next);
        if (converted) {
            out += *converted;
            ++next;
        } else {
            out.append(p, q + 1);
        }
        p = q + 1;
    }
    if (out.size() > maxLength) out.resize(maxLength);
    return out;
}
