// velquarion: the program's entry.
#include "gui/win_main.h"

int main(int argc, char** argv) { return WinMain(argc, argv); }
