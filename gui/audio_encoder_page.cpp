/*
 * Ties the rate controls of an encoder page to the preference key its rate mode selects. Each
 * GetBindings call reads the mode again and re-keys the rows before handing them out, so a mode
 * change takes effect with the next call. Pages without a rule hand out their rows as constructed.
 */
#include "gui/audio_encoder_page.h"

#include "core/prefs/pref_access.h"
#include "gui/control_access.h"

#include <wx/slider.h>

CAudioEncoderPage::CAudioEncoderPage(int dialog, const char* caption, std::span<const ControlBinding> rows,
                                     const RatePairRule* rule)
    : rows_(rows.begin(), rows.end()), rule_(rule) {
    // The empty row ends the table, as GetBindings returns a pointer without a count.
    rows_.push_back({});
    templateId = dialog;
    title = caption;
}

bool CAudioEncoderPage::QualityMode() const {
    return rule_ && rule_->modeKey && rule_->qualityKey && GetPrefInt(rule_->modeKey) == 0;
}

const char* CAudioEncoderPage::RateKey() const {
    if (!rule_) return nullptr;
    return QualityMode() ? rule_->qualityKey : rule_->bitrateKey;
}

void CAudioEncoderPage::SetTrackPage(int id, int page) {
    if (auto* slider = dynamic_cast<wxSlider*>(GetItem(id)); slider && page > 0) slider->SetPageSize(page);
}

void CAudioEncoderPage::ApplyRateRule() {
    const char* key = RateKey();
    for (ControlBinding& row : rows_)
        if (row.id && (row.id == rule_->trackBar || row.id == rule_->editBox)) row.key = key;
    // Before the window exists only the rows can be re-keyed.
    if (!hwnd) return;
    int32_t range[2] = {0, 0};
    GetPrefInfo(key, PrefInfoRange, range);
    const bool quality = QualityMode();
    // Our own writes: a position the new range moves is not the user's.
    ++updating;
    SetTrackRange(GetItem(rule_->trackBar), range[0], range[1]);
    SetTrackPage(rule_->trackBar, quality ? rule_->qualityPage : rule_->bitratePage);
    --updating;
    if (rule_->unitLabel) ShowItem(rule_->unitLabel, !quality);
}

ControlBinding* CAudioEncoderPage::GetBindings() {
    if (rule_) ApplyRateRule();
    return rows_.data();
}
