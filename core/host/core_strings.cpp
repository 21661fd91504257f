/*
 * Owns the core's one string table, built on first use, and sends its texts to the host as
 * messages.
 */
#include "core/host/core_strings.h"

#include "core/host/host_event.h"

CStringTable& CoreStrings() {
    static CStringTable table;
    return table;
}

void PopupLocalizedMessage(const char* key, const char* captionKey) {
    const char* caption = captionKey ? CoreStrings().GetString(captionKey) : nullptr;
    SendHostEvent(HostEvent::InfoMessage, HostArg(CoreStrings().GetString(key)), HostArg(caption));
}
