#pragma once
// "Tarvel: specify your QTH location": asks for the station's own position
// when none is stored, from a grid square or from latitude and longitude.
// It computes nothing itself: the input goes through the main window's
// position selection, the designated position becomes the QTH and is stored.
#include "platform/WindowSlot.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

// Load() makes it (over the main window); closing it destroys it, and Find()
// then answers nullptr.
class GetQTH : public QDialog, public Platform::SingleWindow<GetQTH> {
    Q_OBJECT
public:
    ~GetQTH() override;

    void GridSetCmd_Click();
    void LatLogSetCmd_Click();
    // Whether a character typed into the latitude (longitude) box passes.
    static bool LatitudeKeyPasses(int character);
    static bool LongitudeKeyPasses(int character);

    QLineEdit* Grid = nullptr;
    QPushButton* GridSetCmd = nullptr;
    QLineEdit* Latitude = nullptr;
    QLineEdit* Longitude = nullptr;
    QPushButton* LatLogSetCmd = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class Platform::SingleWindow<GetQTH>;
    static constexpr char kSlotName[] = "GetQTH";
    static Platform::WindowSlot<GetQTH>::Steps SlotSteps();
    GetQTH();
    void finish();
    bool warned_ = false;
};

namespace MainWindow {
// Opens the dialog, modeless and on top, unless it is open already.
void ShowQTHPrompt();
}  // namespace MainWindow
