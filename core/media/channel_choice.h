// The channel count an "overall.audio.channels" item asks of the output.
#pragma once

// Items: 0 the original, 1 mono, 2 left, 3 right (one channel each), 4 stereo,
// 5 four channels, 6 5.1. 0 for the original and for items not known.
constexpr int ChosenOutputChannels(int channelsItem) {
    switch (channelsItem) {
        case 1:
        case 2:
        case 3: return 1;
        case 4: return 2;
        case 5: return 4;
        case 6: return 6;
        default: return 0;
    }
}
