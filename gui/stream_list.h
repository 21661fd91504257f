// The stream list of a page: one "ID: n" line per stream of the source.
#pragma once

#include "gui/control_access.h"
#include "kzcommon/value_utils.h"

#include <string>
#include <vector>

// Replaces the list's lines with the streams' ids and selects one line (none
// when selected is out of range). Stream: any type with an id.
template <typename Stream>
void FillStreamList(WindowHandle list, const std::vector<Stream>& streams, int selected) {
    ClearItems(list);
    for (const Stream& stream : streams) AddItemString(list, ("ID: " + FormatInt(stream.id)).c_str());
    SetSelection(list, selected);
}
