/*
 * Splits the postfix once into the text before its number, the text after it and the padding, then
 * joins these around each picture's number. Set clears what an earlier call left and must return
 * true before NameFor is used, since a refused postfix leaves the fields half filled.
 */
#include "encoders/picture_names.h"

#include "kzcommon/value_utils.h"

#include <cctype>

bool PictureNames::Set(const std::string& postfix, const std::string& extension, bool single) {
    extension_ = extension;
    before_.clear();
    after_.clear();
    width_ = 0;
    zeroPadded_ = leftAligned_ = false;
    numbered_ = !single;
    if (single) return true;
    bool converted = false;
    for (size_t i = 0; i < postfix.size(); ++i) {
        std::string& text = converted ? after_ : before_;
        if (postfix[i] != '%') {
            text += postfix[i];
            continue;
        }
        // A lone '%' at the very end also passes this test and is refused further down, where no
        // conversion letter is left to read.
        if (++i < postfix.size() && postfix[i] == '%') {
            text += '%';
            continue;
        }
        if (converted) return false;
        for (; i < postfix.size() && (postfix[i] == '0' || postfix[i] == '-'); ++i) {
            zeroPadded_ = zeroPadded_ || postfix[i] == '0';
            leftAligned_ = leftAligned_ || postfix[i] == '-';
        }
        const size_t digits = i;
        for (; i < postfix.size() && std::isdigit(static_cast<unsigned char>(postfix[i])); ++i)
            width_ = width_ * 10 + (postfix[i] - '0');
        if (i - digits > 2 || i >= postfix.size()) return false;
        if (postfix[i] != 'd' && postfix[i] != 'i' && postfix[i] != 'u') return false;
        converted = true;
    }
    return converted;
}

std::string PictureNames::NameFor(const std::string& baseName, long long number) const {
    std::string name = baseName;
    if (numbered_) {
        std::string digits = FormatInt(number);
        const size_t width = static_cast<size_t>(width_);
        if (digits.size() < width) {
            const size_t fill = width - digits.size();
            // Left alignment wins over zero padding, as in printf: "%-4d" with 12 gives "12" and
            // two blanks, while "%04d" gives "0012".
            if (leftAligned_) digits.append(fill, ' ');
            else digits.insert(0, fill, zeroPadded_ ? '0' : ' ');
        }
        name += before_ + digits + after_;
    }
    return name + "." + extension_;
}
