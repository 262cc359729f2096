#pragma once
// The plot dialog "Tarvel Plot": plots the main window's callsign at the
// designated position with a frequency and mode the operator types. Opened
// (not modal) by Ctrl+click on the main window's Plot button; hidden, not
// destroyed, when closed or after a plot without Ctrl, so the typed
// frequency and chosen mode stay for the next use; destroyed at shutdown.
#include "platform/WindowSlot.h"

#include <QDialog>
#include <cstdint>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class PlotForm : public QDialog, public Platform::SingleWindow<PlotForm> {
    Q_OBJECT
public:
    // Unload() (shutdown) saves its position and destroys it.

    // The press on Plot records the modifier mask (1 Shift, 2 Ctrl, 4 Alt).
    void PlotCmd_MouseDown(int shift);
    void PlotCmd_Click();

    QLabel* Label1 = nullptr;
    QLineEdit* Freq = nullptr;
    QLabel* Label2 = nullptr;
    QComboBox* ModeCombo = nullptr;
    QPushButton* PlotCmd = nullptr;
    // Why the last plot was refused; hidden while there is nothing to say.
    QLabel* PlotNote = nullptr;
    int16_t PlotCmdShift = 0;

    ~PlotForm() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class Platform::SingleWindow<PlotForm>;
    static constexpr char kSlotName[] = "PlotForm";
    static Platform::WindowSlot<PlotForm>::Steps SlotSteps();
    PlotForm();
    void Form_Load();
    void Form_Unload();
    // Shows why a plot was refused (the dialog stays open), or clears it.
    void sayRefused(const QString& why);
    bool unloading_ = false;
};
