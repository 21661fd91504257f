// A text field that owns its NUL-terminated text and may be null (not set),
// which is not the same as empty. Copies duplicate the text.
#pragma once

#include <cstddef>
#include <memory>

class OwnedText {
public:
    OwnedText() = default;
    explicit OwnedText(const char* text);  // a copy; null stays null
    OwnedText(const OwnedText& other) : OwnedText(other.get()) {}
    OwnedText& operator=(const OwnedText& other);
    OwnedText(OwnedText&&) noexcept = default;
    OwnedText& operator=(OwnedText&&) noexcept = default;

    const char* get() const { return text_.get(); }
    char* data() { return text_.get(); }
    // The text, or "" when not set.
    const char* str() const { return text_ ? text_.get() : ""; }
    explicit operator bool() const { return text_ != nullptr; }

    // A new zeroed buffer of size bytes in place of the text.
    char* Allocate(size_t size);
    void reset() { text_.reset(); }

private:
    std::unique_ptr<char[]> text_;
};

// The core's text-field helpers. A null field is ignored.
// Frees the field's text and gives it a new buffer of size bytes.
char* ReallocString(OwnedText* field, size_t size);
OwnedText DupString(const char* text);
void FreeString(OwnedText* field);
// Replaces the text by a copy of text, or by null.
void SetString(OwnedText* field, const char* text);
