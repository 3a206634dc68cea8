#pragma once
// The kit's pictures as Qt images, for tests that look at pixels with Qt's own tools.

#include <QImage>

#include "winkit/winkit.h"
#include "winkit/winkit_graphics.h"

namespace winkit_test {

inline QImage Picture_Of(const winkit::Pixel_Buffer& b) {
    QImage image(b.width, b.height, QImage::Format_RGB32);
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x) {
            const int c = b.At(x, y);
            image.setPixel(x, y, qRgb(c & 255, (c >> 8) & 255, (c >> 16) & 255));
        }
    return image;
}

inline QImage Picture_Of(const winkit::Graphics_Surface& surface) {
    return Picture_Of(surface.Pixels());
}

// What the main window's drawing pane shows.
inline QImage Drawing_Pane_Picture() {
    return Picture_Of(winkit::Drawing_Pane_Pixels());
}

}  // namespace winkit_test
