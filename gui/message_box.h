// The plain message box (the toolkit's own, drawn by wx so that every thread's
// call queue and the tests can reach it). GUI thread only.
#pragma once

#include "gui/window_messages.h"

// style: wx flags (wxOK, wxYES_NO | wxCANCEL, wxICON_QUESTION, ...); the
// button pressed as a wx id (wxID_OK, wxID_YES, ...).
int ShowMessageBox(WindowHandle owner, const char* text, const char* caption, long style);
