// The engine's eight shared multiplexer objects, one per MuxerType, made at
// engine start and deleted at shutdown. The multiplexers are built above the
// core, so they reach it through a factory that the program installs.
#pragma once

class CMuxer;

constexpr int kMuxerCount = 8;

struct MuxerFactory {
    CMuxer* (*create)(int type);  // a new object, or null when it cannot be made
    void (*destroy)(CMuxer* muxer);
};

// Until a factory is installed the table stays empty: the program has no multiplexers.
void SetMuxerFactory(const MuxerFactory& factory);
// 0 when every object was made (or no factory is installed); -1 when one could
// not be made, leaving the table empty.
int CreateMuxerTable();
void DestroyMuxerTable();
// The shared object of a MuxerType, or null.
CMuxer* GetMuxer(int type);
