// The plain message box (the toolkit's own, drawn by wx so that every thread's
// call queue and the tests can reach it). GUI thread only.
#pragma once

#include "gui/window_messages.h"

#include <cstdint>

// A box that answers by itself: its title counts the seconds down as the
// prompt's does, and at 0 it ends with answer (a wx id). 0 seconds: it waits.
struct BoxCountdown {
    uint32_t seconds = 0;
    int answer = 0;
};

// style: wx flags (wxOK, wxYES_NO | wxCANCEL, wxICON_QUESTION, ...); the
// button pressed as a wx id (wxID_OK, wxID_YES, ...).
int ShowMessageBox(WindowHandle owner, const char* text, const char* caption, long style,
                   const BoxCountdown& countdown = {});
