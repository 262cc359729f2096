#include "platform/Controls.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QHash>
#include <QPointer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

namespace Platform::Controls {
namespace {

// Depth first in child order, so the list follows creation order and a
// control's own parts come after it.
bool isControl(const QString& name) { return !name.isEmpty() && !name.startsWith(QLatin1String("qt_")); }

// Under a widget of the window, only a window of its own has another window.
void collect(const QObject* parent, QList<QWidget*>& out) {
    for (QObject* child : parent->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (!w || w->isWindow()) continue;  // another window's controls
        if (isControl(w->objectName())) out << w;
        collect(w, out);
    }
}

// The walk of collect(), stopping at the first exact name; the first match
// without regard to case is kept on the way.
QWidget* findIn(const QObject* parent, const QString& name, QWidget*& caseless) {
    for (QObject* child : parent->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (!w || w->isWindow()) continue;
        const QString own = w->objectName();
        if (isControl(own)) {
            if (own == name) return w;
            if (!caseless && own.compare(name, Qt::CaseInsensitive) == 0) caseless = w;
        }
        if (QWidget* found = findIn(w, name, caseless)) return found;
    }
    return nullptr;
}

// The controls found by their exact names, a window's own list each: most
// lookups ask again for the same few names, and a walk of a big window is
// thousands of steps. A control kept here is used only while it still has
// that name and is still in that window.
QHash<const QWidget*, QHash<QString, QPointer<QWidget>>>& foundByName() {
    static QHash<const QWidget*, QHash<QString, QPointer<QWidget>>> found;
    return found;
}

}  // namespace

QString ArrayName(const QString& name, int index) { return QStringLiteral("%1(%2)").arg(name).arg(index); }

QList<QWidget*> ControlsOf(const QWidget* window) {
    QList<QWidget*> out;
    if (window) collect(window, out);
    return out;
}

QWidget* Find(const QWidget* window, const QString& name) {
    if (!window || name.isEmpty()) return nullptr;
    QHash<QString, QPointer<QWidget>>& found = foundByName()[window];
    if (const auto it = found.constFind(name); it != found.constEnd()) {
        QWidget* w = it->data();
        if (w && w->window() == window && w->objectName() == name) return w;
    }
    QWidget* caseless = nullptr;
    QWidget* exact = findIn(window, name, caseless);
    if (exact) found.insert(name, exact);
    return exact ? exact : caseless;
}

QWidget* Find(const QWidget* window, const QString& name, int index) { return Find(window, ArrayName(name, index)); }

QString TextOf(const QWidget* control, bool* isText) {
    QString text;
    bool found = true;
    if (auto* e = qobject_cast<const QLineEdit*>(control)) text = e->text();
    else if (auto* t = qobject_cast<const QTextEdit*>(control)) text = t->toPlainText();
    else if (auto* p = qobject_cast<const QPlainTextEdit*>(control)) text = p->toPlainText();
    else if (auto* c = qobject_cast<const QComboBox*>(control); c && c->isEditable()) text = c->currentText();
    else if (auto* l = qobject_cast<const QLabel*>(control)) text = l->text();
    else found = false;
    if (isText) *isText = found;
    return text;
}

QString ShownText(const QWidget* control) {
    if (auto* frame = qobject_cast<const QGroupBox*>(control)) return frame->title();
    if (auto* b = qobject_cast<const QAbstractButton*>(control)) return b->text();
    return control ? TextOf(control) : QString();
}

void SetShownText(QWidget* control, const QString& text) {
    if (auto* box = qobject_cast<QLineEdit*>(control)) box->setText(text);
    else if (auto* l = qobject_cast<QLabel*>(control)) l->setText(text);
    else if (auto* frame = qobject_cast<QGroupBox*>(control)) frame->setTitle(text);
    else if (auto* b = qobject_cast<QAbstractButton*>(control)) b->setText(text);
}

QList<TextItem> TextItems(const QWidget* window) {
    QList<TextItem> out;
    for (QWidget* w : ControlsOf(window)) {
        // The line edit inside an editable combo box is part of the box.
        if (qobject_cast<QComboBox*>(w->parentWidget()) != nullptr) continue;
        bool isText = false;
        const QString text = TextOf(w, &isText);
        if (isText) out << TextItem{w->objectName(), text};
    }
    return out;
}

}  // namespace Platform::Controls
