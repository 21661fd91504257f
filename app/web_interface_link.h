// Joins the web interface to the shell: text commands, calls on the GUI
// thread, the desktop's browser, and the windows, task list and preview
// player that the "ui." XML-RPC methods drive (which it registers).
#pragma once

void InstallWebInterfaceHooks();
