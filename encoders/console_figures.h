// Figures read from the status lines a tool rewrites with carriage returns.
#pragma once

// The integer part of the number after label in the last complete status line
// of text: the line that ends at its last carriage return. Blanks after the
// label are skipped. False, leaving value alone, without such a line, label or
// number ("N/A"). Text after the last carriage return is a line still being
// written, whose figure the next chunk may continue, and is never read.
bool ReadStatusFigure(const char* text, int length, const char* label, int* value);
