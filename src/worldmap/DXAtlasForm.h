#pragma once
// The outside map's two events, a click and a pointer move, and its hover
// popup. A click designates the point, or with exactly one modifier key held
// activates the spot there (Ctrl: short-path rotation, Alt: long path,
// Shift: none). A pointer that rests 500 ms shows a popup about the spot,
// logged QSO or entity under it (unless labels are shown anyway).
#include "core/Position.h"

#include <QString>
#include <functional>

class QTimer;

namespace DXAtlasModule {

// Position to the outside map's decimal degrees (north and east positive);
// Seconds are ignored.
float GetLatitude(const Position& position);
float GetLongitude(const Position& position);
// The outside map's decimal degrees to a position: minutes rounded half to
// even, Seconds 0.
Position PositionOfDegrees(float latitude, float longitude);

}  // namespace DXAtlasModule

namespace DXAtlasForm {

struct FormState {
    float LastLatitude = 0;
    float LastLongitude = 0;
};
FormState& State();
QTimer* PopupTimer();

// The hidden window's load: a second, event-bound automation object whose
// events reach the handlers below. A failure leaves the window without events.
void Form_Load();
// Drops that object, stops the popup timer and forgets the last pointer point.
void Unload();

// The click event; the modifier keys are read from the keyboard now.
void Atlas_MapClicked(float latitude, float longitude);
// Where the keys are read: 1 Shift, 2 Ctrl, 4 Alt, added together. Tests
// give their own; an empty one restores the keyboard.
void SetKeyStateReader(std::function<int()> reader);
void Atlas_mousemoved(float latitude, float longitude);
void PopupTimer_Timer();
void DisplayPopup();
// The popup's text for a map point by the plot kind, "" when nothing is there.
QString PopupBody(const MapCoord& point);
// The width of a text in the window's font, Arial 8.25 pt, in twips.
double TextWidthTwips(const QString& text);

}  // namespace DXAtlasForm
