#pragma once
// Key filters of the configuration window's text boxes. Only keys that type
// a character are filtered; moving, deleting and shortcuts pass.
#include <QObject>
#include <functional>

class QLineEdit;

class KeyFilter : public QObject {
    Q_OBJECT
public:
    enum class Kind {
        Digits,        // 0-9 and Backspace
        SignedDigits,  // 0-9, "-" and Backspace
        Lifetime,      // 0-9, Backspace and one decimal separator
        UpperCase,     // every character, typed as its upper-case form
        Latitude,      // 0-9, ".", blank, "'", N, S (either case) and Backspace
        Longitude,     // the same with E and W
    };
    // Installs itself on box; separator() gives the decimal separator (Lifetime).
    static KeyFilter* Install(QLineEdit* box, Kind kind, std::function<QChar()> separator = {});

    // Whether a typed character passes into a box that holds text (Backspace is "\b").
    static bool Accepts(Kind kind, QChar typed, const QString& text, QChar separator);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    KeyFilter(QLineEdit* box, Kind kind, std::function<QChar()> separator);
    QLineEdit* box_;
    Kind kind_;
    std::function<QChar()> separator_;
};
