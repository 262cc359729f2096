#pragma once
// The hidden client window: topic "DDEClient" of "Tarvel", where the suite's
// programs announce their start, and the holder of every link to a peer. A
// link names an application, a topic and an item as the peer program serves
// them; opening a data link advises its item, so the peer pushes every
// change into the control that holds the link.
#include "platform/WindowSlot.h"

#include <QObject>
#include <QWidget>
#include <array>
#include <optional>

class QLabel;
class QLineEdit;
class QTimer;

namespace Platform::Bus {
class Link;
class Topic;
}

// One link control's conversation.
class ClientLink : public QObject {
    Q_OBJECT
public:
    // target: the text box that receives pushed values (nullptr for a
    // command link).
    ClientLink(QWidget* control, QLineEdit* target, QObject* parent);

    // "Application|Topic" and the item, as the link control names them.
    void SetTopic(const QString& linkTopic);
    void SetItem(const QString& item) { item_ = item; }
    QString LinkTopic() const;
    // Opens the conversation (automatic mode); a data link also advises its
    // item and takes its current value. False when no program answers.
    bool Open(bool advise);
    bool IsOpen() const;
    void Close();
    bool Execute(const QString& command);
    std::optional<QString> Request();
    // The item's value, the control left as it is.
    std::optional<QString> RequestValue();
    bool Poke(const QString& value);

Q_SIGNALS:
    void linkClosed();

private:
    QWidget* control_;
    QLineEdit* target_;
    QString app_, topic_, item_;
    Platform::Bus::Link* link_ = nullptr;
};

class DDEClient : public QWidget, public Platform::SingleWindow<DDEClient> {
    Q_OBJECT
public:
    // Load() only creates it (Form_Load opens the topic); Unload() closes its links and destroys it.

    void Form_Load();
    bool Form_LinkExecute(const QString& command);
    void UpdateAntPath();
    void Freq_Change();
    void K_Change();
    void ServerRetryTimer_Timer();
    void StartInternetCallbookTimer();
    void InternetCallbookTimer_Timer();

    // Link controls.
    QLabel* RequestDDEConnection = nullptr;
    QLineEdit* Freq = nullptr;
    QLineEdit* Mode = nullptr;
    QLabel* DDETransceiverControl = nullptr;
    QLabel* TessalyDDECommand = nullptr;
    QLineEdit* TessalyVersion = nullptr;
    QLineEdit* TessalyCallbookResult = nullptr;
    QLineEdit* K = nullptr;
    QLabel* DDELog = nullptr;
    QLabel* WendrelDDECommand = nullptr;
    QLabel* FaldricDDECommand = nullptr;
    QLineEdit* DDEARSWIN = nullptr;
    QLineEdit* DDELPRotor = nullptr;
    QTimer* ServerRetryTimer = nullptr;
    QTimer* InternetCallbookTimer = nullptr;

    // The conversation of a link control, by the control's name.
    ClientLink* LinkOf(const QString& controlName) const;

    int LastFreqMHz = -1;
    int InternetCallbookCountdown = 0;
    Platform::Bus::Topic* topic() const { return topic_; }

private:
    friend class Platform::SingleWindow<DDEClient>;
    static constexpr char kSlotName[] = "DDEClient";
    static Platform::WindowSlot<DDEClient>::Steps SlotSteps();
    DDEClient();
    ~DDEClient() override;
    ClientLink* addLink(QWidget* control, QLineEdit* target);

    Platform::Bus::Topic* topic_ = nullptr;
    QList<ClientLink*> links_;
};

namespace DDEClientModule {

struct State {
    std::array<bool, 7> ServerConnected{};
    std::array<bool, 7> DeadServer{};
    std::array<bool, 7> RetryingServer{};
};
State& GetState();
void ResetForTests();

void LoadClient();  // the DDEClient window loaded (its topic served)
void Initialize();
void Terminate();
bool ServerConnected(int index);
void ConnectServer(int index);
void SetServerConnect(int index, bool connected);
void RetryDeadServers();
void HandleXcvrControlServerDDEError();
void HandleTessalyDDEError();

void SendXcvrFreqMode(const QString& frequency, const QString& mode);
void XCVRSplit(const QString& frequency);
void RequestQSLInfo(const QString& callsign);
void RequestCallbookInfo(const QString& book, const QString& callsign);
// The online callbook's answer, for the lookup that waits for it. Each does
// nothing (or gives "") while the client window is not loaded.
// The CallbookResult link, opened again when a bad frame or the callbook
// program closed it (its box then holds the item's value).
void ReopenCallbookResult();
// The CallbookResult item's value as the callbook program holds it now,
// asked without touching the box; "" when it cannot be asked.
QString CallbookResultNow();
// The result box: emptied before a lookup (and joined, on first use, to
// CallbookAccess::ResultChanged), and its text.
void ClearCallbookResult();
QString CallbookResultText();
// The lookup's time limit.
void StartCallbookTimer();
void StopCallbookTimer();
void SendProgressFilter(const QString& prefix, const QString& column, const QString& row);
void RequestPrediction();
bool SendSoundcardNewEntry(const QString& frequency, const QString& split, const QString& mode,
                           const QString& callsign, const QString& logMode, int rotate, const QString& prefix,
                           const QString& grid);
// Executes a command on the logging program's "DDEServer" topic; failures ignored.
void ExecuteOnLogger(const QString& command);
// Pokes a rotator program's AZIMUTH item (ARSWIN or LP-Rotor); false when
// it cannot be reached.
bool PokeRotorProgram(bool lpRotor, const QString& value);

}  // namespace DDEClientModule
