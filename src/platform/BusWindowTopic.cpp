#include "platform/BusWindowTopic.h"

#include "platform/Controls.h"

#include <QTimer>
#include <QWidget>

namespace Platform::Bus {

WindowTopic::WindowTopic(const QString& app, QWidget* window, const QString& topic, QObject* parent)
    : Topic(app, topic.isEmpty() && window ? window->objectName() : topic, parent), window_(window) {
    SetRequestHandler([this](const QString& item) { return itemText(item); });
    SetPokeHandler([](const QString&, const QString&, QString* reason) {
        *reason = QStringLiteral("window items are read-only");
        return false;
    });
    SetExecuteHandler([](const QString&, QString* reason) {
        *reason = QStringLiteral("a window topic takes no commands");
        return false;
    });
    pollTimer_ = new QTimer(this);
    pollTimer_->setInterval(kPollMs);
    connect(pollTimer_, &QTimer::timeout, this, &WindowTopic::poll);
    connect(this, &Topic::adviseChanged, this, [this] {
        const QSet<QString> items = AdvisedItems();
        for (auto it = lastSent_.begin(); it != lastSent_.end();) {
            if (items.contains(it.key())) ++it;
            else it = lastSent_.erase(it);
        }
        for (const QString& item : items)
            if (!lastSent_.contains(item)) lastSent_.insert(item, itemText(item).value_or(QString()));
        if (items.isEmpty()) pollTimer_->stop();
        else if (!pollTimer_->isActive()) pollTimer_->start();
    });
}

std::optional<QString> WindowTopic::itemText(const QString& item) const {
    if (!window_) return std::nullopt;
    QWidget* control = Controls::Find(window_, item);
    if (!control) return std::nullopt;
    bool isText = false;
    const QString text = Controls::TextOf(control, &isText);
    if (!isText) return std::nullopt;
    return text;
}

void WindowTopic::poll() {
    for (auto it = lastSent_.begin(); it != lastSent_.end(); ++it) {
        const QString now = itemText(it.key()).value_or(QString());
        if (now == it.value()) continue;
        it.value() = now;
        QWidget* control = window_ ? Controls::Find(window_, it.key()) : nullptr;
        Changed(control ? control->objectName() : it.key(), now);
    }
}

}  // namespace Platform::Bus
