#pragma once
// A window as a bus topic of its own: its text boxes and labels are items,
// named by objectName, read by request or advise link and never written by
// a peer (pokes and executes are refused). Advised items are compared every
// kPollMs while a link advises them, as labels announce no text changes.
#include "platform/Bus.h"

#include <QPointer>
#include <QHash>

class QWidget;

namespace Platform::Bus {

class WindowTopic : public Topic {
    Q_OBJECT
public:
    static constexpr int kPollMs = 250;
    // The topic is named after the window's objectName unless given.
    WindowTopic(const QString& app, QWidget* window, const QString& topic = QString(), QObject* parent = nullptr);

private:
    void poll();
    std::optional<QString> itemText(const QString& item) const;

    QPointer<QWidget> window_;
    QTimer* pollTimer_ = nullptr;
    QHash<QString, QString> lastSent_;  // lower-cased item -> text last pushed
};

}  // namespace Platform::Bus
