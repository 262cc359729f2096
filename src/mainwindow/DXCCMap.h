#pragma once
// The country-map window: the current entity's picture from Maps/, captioned
// with the entity's name. Closing it by hand only hides it.
#include "platform/WindowSlot.h"

#include <QWidget>

class QLabel;

class DXCCMap : public QWidget, public Platform::SingleWindow<DXCCMap> {
    Q_OBJECT
public:
    // Load() makes and loads it on first use; Unload() (the program's end)
    // unloads and destroys it.
    static void DestroyForTests();

    void Form_Load();
    void Form_Unload();
    // Shows the picture under the caption; "" when shown, else why nothing
    // is ("is a FIFO, not a file", "is not a picture (...)").
    QString ShowPicture(const QString& path, const QString& caption);

    QLabel* map = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    friend class Platform::SingleWindow<DXCCMap>;
    static constexpr char kSlotName[] = "DXCCMap";
    static Platform::WindowSlot<DXCCMap>::Steps SlotSteps();
    DXCCMap();
    bool loaded_ = false;
    bool unloaded_ = false;
};
