// CAudioEncoderPage: the base of the audio encoder pages of the audio tab's
// strip. Each page object keeps its own copy of its class's binding table,
// so that the same page open in the strip and in a popup frame never share
// the rows that the rate rule rewrites.
#pragma once

#include "gui/option_tab.h"

#include <span>
#include <vector>

// The rate pair of a page (a track bar and an edit box on one key) and how
// its rate mode re-keys it: mode 0 edits the quality key, any other mode the
// bitrate key. Without a mode key the pair always edits the bitrate key.
struct RatePairRule {
    int trackBar = 0;
    int editBox = 0;
    const char* modeKey = nullptr;
    const char* qualityKey = nullptr;
    const char* bitrateKey = nullptr;
    int qualityPage = 0;  // the track bar's page step in each mode; 0 leaves it
    int bitratePage = 0;
    int unitLabel = 0;    // a "Kbps" label shown in bitrate mode only; 0 none
};

class CAudioEncoderPage : public COptionTab {
public:
    // Re-keys the rate pair by the mode, sets the track bar's range to the
    // chosen key's and its page step, then answers this page's rows.
    ControlBinding* GetBindings() override;

    // The key the rate pair edits now.
    const char* RateKey() const;
    // True in quality mode (mode 0 of a page with a mode key).
    bool QualityMode() const;

protected:
    CAudioEncoderPage(int dialog, const char* caption, std::span<const ControlBinding> rows,
                      const RatePairRule* rule = nullptr);
    // Sets the page step of a track bar of this page.
    void SetTrackPage(int id, int page);

private:
    void ApplyRateRule();

    std::vector<ControlBinding> rows_;
    const RatePairRule* rule_;
};
