/*
 * Copies, replaces and frees owned text, with null kept apart from empty.
 */
#include "core/tasks/owned_text.h"

#include <cstring>

OwnedText::OwnedText(const char* text) {
    if (!text) return;
    size_t size = std::strlen(text) + 1;
    std::memcpy(Allocate(size), text, size);
}

OwnedText& OwnedText::operator=(const OwnedText& other) {
    // The copy is complete before the old text goes, so a failed allocation leaves the field
    // unchanged.
    if (this != &other) *this = OwnedText(other.get());
    return *this;
}

char* OwnedText::Allocate(size_t size) {
    text_ = std::make_unique<char[]>(size ? size : 1);
    return text_.get();
}

char* ReallocString(OwnedText* field, size_t size) { return field ? field->Allocate(size) : nullptr; }

OwnedText DupString(const char* text) { return OwnedText(text); }

void FreeString(OwnedText* field) {
    if (field) field->reset();
}

void SetString(OwnedText* field, const char* text) {
    // The copy comes first, so text may point into the field itself.
    if (field) *field = OwnedText(text);
}
