/*
 * Holds the single pending request; a newer one replaces it.
 */
#include "gui/refresh_request.h"

GuiRefreshRequest& TheRefreshRequest() {
    static GuiRefreshRequest request;
    return request;
}

void RequestGuiRefresh(int32_t level, int32_t ticks) { TheRefreshRequest() = {level, ticks}; }
