// The core's preference functions on the program's one tree.
#pragma once

#include "core/prefs/prefs.h"

int GetPrefInt(const char* key);
const char* GetPrefString(const char* key);
const char* GetPrefEnumText(const char* key, int index);
float GetPrefFloat(const char* key);
PrefValue GetPrefValue(const char* key);
bool SetPrefFromText(const char* key, const char* text);
void SetPrefFloat(const char* key, float value);
void SetPrefInt(const char* key, int value);
void SetPrefString(const char* key, const char* text);
// Sets the default from a text (parsed by the key's type), and the value while it equals the old default.
bool SetPrefDefault(const char* key, const char* text);
void RevertPref(const char* key);

enum PrefInfoKind {
    PrefInfoKey = 0,          // out: const char*
    PrefInfoType = 1,         // out: int32_t
    PrefInfoRange = 3,        // out: int32_t[2]
    PrefInfoLabel = 4,        // out: const char*
    PrefInfoDescription = 5,  // out: const char*
};
// 0, or -1 when the key names no node, the node has no type, or what is unknown.
int GetPrefInfo(const char* key, int what, void* out);
