#pragma once
// "Tarvel Sunrise/Sunset": 31 days of UTC sunrise and sunset at the QTH and
// at the designated position, "day" or "night" where the sun does not cross
// the horizon. Other windows keep its position boxes filled; closing it by
// hand only hides it.
#include "platform/WindowSlot.h"

#include <QDate>
#include <QWidget>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

class SunriseSunset : public QWidget, public Platform::SingleWindow<SunriseSunset> {
    Q_OBJECT
public:
    // The one window of the run, made and loaded on first use (Load(), which
    // also gives it its first place beside the main window) and destroyed at
    // the program's end (Unload()).
    static void DestroyForTests();

    // What other windows show here. Kept while the window is not made, and
    // put into its boxes (and caption) as soon as it is.
    enum class Shown { DXLatitude, DXLongitude, Location, QTHLatitude, QTHLongitude, Caption };
    static void Show(Shown what, const QString& text);

    void Form_Load();
    void Form_Unload();
    void CalcCmd_Click();
    // The table from a start date; false (nothing changed) for no date.
    bool Calculate(const QDate& start);
    // HHMM number as "hh:mm": 615 gives "06:15".
    static QString DisplayTime(double time);

    QGroupBox* LocationFrame = nullptr;
    QLineEdit* DXLatitude = nullptr;
    QLineEdit* DXLongitude = nullptr;
    QLineEdit* UTCDate = nullptr;
    QPushButton* CalcCmd = nullptr;
    QLineEdit* QTHLatitude = nullptr;
    QLineEdit* QTHLongitude = nullptr;
    QTableWidget* Display = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class Platform::SingleWindow<SunriseSunset>;
    static constexpr char kSlotName[] = "SunriseSunset";
    static Platform::WindowSlot<SunriseSunset>::Steps SlotSteps();
    SunriseSunset();
    void buildControls();
    void layoutDisplay();
    void apply(Shown what, const QString& text);

    int fixedWidth_ = 0;     // pixels
    int minimumHeight_ = 0;  // pixels
    bool loaded_ = false;
    bool unloaded_ = false;
    bool inResize_ = false;
};
