#pragma once
// Sizes stored in twips (1/1440 inch) map to pixels at 96 dots per inch:
// 15 twips to the pixel, on every screen, so stored values read back as
// they were written whatever the display.
namespace Platform::Twips {
constexpr int kPerPixel = 15;
// Pixels to twips (exact).
constexpr int FromPixels(int pixels) { return pixels * kPerPixel; }
// Twips to pixels, rounded half away from zero.
constexpr int ToPixels(int twips) {
    return twips >= 0 ? (twips + kPerPixel / 2) / kPerPixel : -((-twips + kPerPixel / 2) / kPerPixel);
}
}  // namespace Platform::Twips
