// Where a frame's picture goes in a host area: as large as fits, keeping the
// frame's proportions, centred on the side it does not fill.
#pragma once

struct PreviewPlace {
    int x = 0, y = 0, width = 0, height = 0;
};

// The whole area when the proportions agree; divisions truncate.
PreviewPlace FitPreviewPicture(int frameWidth, int frameHeight, int areaWidth, int areaHeight);
