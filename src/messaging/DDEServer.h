#pragma once
// The hidden command-server window: topic "DDEServer" of application
// "Tarvel" on the bus. Its text boxes are the reply items that peers request
// or advise; Form_LinkExecute dispatches the 34 command words.
#include "platform/WindowSlot.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QTimer;

namespace Platform::Bus {
class Topic;
}

class DDEServer : public QWidget, public Platform::SingleWindow<DDEServer> {
    Q_OBJECT
public:
    // Load() only creates it (Form_Load serves); Unload() stops serving and destroys it.

    void Form_Load();
    // The command string's acknowledgement: true accepts, false refuses.
    bool Form_LinkExecute(const QString& command);

    // A reply item by name ("DXCCPrefix"), nullptr when none.
    QLineEdit* ReplyItem(const QString& name) const;
    void SetReplyItem(const QString& name, const QString& value);
    QString ReplyItemText(const QString& name) const;

    void LockTimer_Timer();
    void NewLogTimer_Timer();
    void PlotQueueTimer_Timer();

    QLineEdit* DXCCPrefix = nullptr;
    QLineEdit* DXCCID = nullptr;
    QLineEdit* Cont = nullptr;
    QLineEdit* CQ = nullptr;
    QLineEdit* ITU = nullptr;
    QLineEdit* IOTA = nullptr;
    QLineEdit* SpotPrefix = nullptr;
    QLineEdit* MainWindowState = nullptr;
    QLabel* DDECommand = nullptr;
    QLabel* DDEStart = nullptr;
    QTimer* LockTimer = nullptr;
    QTimer* NewLogTimer = nullptr;
    QTimer* PlotQueueTimer = nullptr;

    bool MapWasOpen = false;
    Platform::Bus::Topic* topic() const { return topic_; }

private:
    friend class Platform::SingleWindow<DDEServer>;
    static constexpr char kSlotName[] = "DDEServer";
    static Platform::WindowSlot<DDEServer>::Steps SlotSteps();
    DDEServer();
    ~DDEServer() override;
    bool dispatch(const QString& command);
    void doIconify();
    void doActivate();

    Platform::Bus::Topic* topic_ = nullptr;
    QList<QLineEdit*> items_;
};
