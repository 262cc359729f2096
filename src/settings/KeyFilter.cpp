#include "settings/KeyFilter.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>

KeyFilter::KeyFilter(QLineEdit* box, Kind kind, std::function<QChar()> separator)
    : QObject(box), box_(box), kind_(kind), separator_(std::move(separator)) {}

KeyFilter* KeyFilter::Install(QLineEdit* box, Kind kind, std::function<QChar()> separator) {
    auto* f = new KeyFilter(box, kind, std::move(separator));
    box->installEventFilter(f);
    return f;
}

bool KeyFilter::Accepts(Kind kind, QChar typed, const QString& text, QChar separator) {
    if (typed == u'\b') return true;
    const bool digit = typed >= u'0' && typed <= u'9';
    switch (kind) {
        case Kind::Digits: return digit;
        case Kind::SignedDigits: return digit || typed == u'-';
        case Kind::Lifetime: return digit || (typed == separator && !text.contains(separator));
        case Kind::UpperCase: return true;
        case Kind::Latitude:
        case Kind::Longitude: {
            const QString letters = kind == Kind::Latitude ? QStringLiteral("NSns") : QStringLiteral("EWew");
            return digit || typed == u'.' || typed == u' ' || typed == u'\'' || letters.contains(typed);
        }
    }
    return false;
}

bool KeyFilter::eventFilter(QObject* watched, QEvent* event) {
    if (watched != box_ || event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // Enter applies a position box; the dialog must not take it as a click
    // of its default button.
    if ((kind_ == Kind::Latitude || kind_ == Kind::Longitude) &&
        (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
        Q_EMIT box_->returnPressed();
        return true;
    }
    const QString typed = key->text();
    // Shortcuts and keys that type nothing (arrows, Delete, Tab) are not ours.
    if (typed.size() != 1 || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return false;
    const QChar c = typed.at(0);
    if (c.unicode() < 32 && c != u'\b') return false;
    if (kind_ == Kind::UpperCase) {
        const QString upper = typed.toUpper();
        if (upper == typed) return false;
        box_->insert(upper);
        return true;
    }
    const QChar sep = separator_ ? separator_() : QLatin1Char('.');
    return !Accepts(kind_, c, box_->text(), sep);
}
