#include "platform/Controls.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

namespace Platform::Controls {
namespace {

// Depth first in child order, so the list follows creation order and a
// control's own parts come after it.
void collect(const QWidget* window, const QObject* parent, QList<QWidget*>& out) {
    for (QObject* child : parent->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (!w || w->window() != window) continue;  // another window's controls
        if (!w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_"))) out << w;
        collect(window, w, out);
    }
}

}  // namespace

QString ArrayName(const QString& name, int index) { return QStringLiteral("%1(%2)").arg(name).arg(index); }

QList<QWidget*> ControlsOf(const QWidget* window) {
    QList<QWidget*> out;
    if (window) collect(window, window, out);
    return out;
}

QWidget* Find(const QWidget* window, const QString& name) {
    if (!window || name.isEmpty()) return nullptr;
    const QList<QWidget*> all = ControlsOf(window);
    for (QWidget* w : all)
        if (w->objectName() == name) return w;
    for (QWidget* w : all)
        if (w->objectName().compare(name, Qt::CaseInsensitive) == 0) return w;
    return nullptr;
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
