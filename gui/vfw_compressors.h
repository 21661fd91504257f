// The Video for Windows compressors the VFW page offers, and how its list
// entries ("description [0x<handler>]") are matched with the stored choice.
// Linux has no codec manager: the list stays empty until a lister is
// installed (the codec bridge, or a test's own list).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct VfwCompressor {
    std::string description;
    uint32_t handler = 0;  // the FOURCC handler
};

using VfwCompressorLister = std::vector<VfwCompressor> (*)();
// Null puts back the default, which lists none.
void SetVfwCompressorLister(VfwCompressorLister lister);
std::vector<VfwCompressor> ListVfwCompressors();

// "description [0x<handler in lower-case hexadecimal>]".
std::string VfwEntryText(const VfwCompressor& compressor);
// The first entry (before the first empty one) whose bracketed handler is the
// non-zero handler, or whose text after its first character contains the
// non-empty codec name (both without regard to case); -1 for none.
int FindVfwEntry(const std::vector<std::string>& entries, uint32_t handler, const std::string& codecName);
// The handler in an entry's bracketed tail "[0x...]"; false without one.
bool VfwEntryHandler(const std::string& entry, uint32_t& handler);
