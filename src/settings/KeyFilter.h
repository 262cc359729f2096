#pragma once
// Character filters of the configuration window's text boxes. One filter
// judges every change of a box's text, so typing, paste and drop are held to
// the same characters; moving, deleting and shortcuts pass.
#include <QValidator>
#include <functional>

class QLineEdit;

class KeyFilter : public QValidator {
    Q_OBJECT
public:
    enum class Kind {
        Digits,        // 0-9 and Backspace
        SignedDigits,  // 0-9, "-" and Backspace
        Lifetime,      // 0-9, Backspace and one decimal separator
        Callsign,      // what a callsign holds (A-Z, 0-9, "/", "-"), a letter typed in upper case
        Latitude,      // 0-9, ".", blank, "'", "\"", the degree sign, primes, N, S (either case), Backspace
        Longitude,     // the same with E and W
    };
    // Installs itself on box; separator() gives the decimal separator (Lifetime).
    static KeyFilter* Install(QLineEdit* box, Kind kind, std::function<QChar()> separator = {});
    // A Digits box whose number (a Lifetime box whose whole part) exceeds
    // highest shows highest instead, however the text came (typed, pasted,
    // dropped or set by code): a run of digits too long for any reader never
    // stands in the box.
    void LimitTo(int highest);
    // Only the rule on the box's text, for a box whose keys are handled by its
    // own window (the main window's position and K boxes).
    static KeyFilter* InstallTextRule(QLineEdit* box, Kind kind);

    // Whether a typed character passes into a box that holds text (Backspace is "\b").
    static bool Accepts(Kind kind, QChar typed, const QString& text, QChar separator);
    // Whether a box of this kind may hold text: every character passes and,
    // for Lifetime, the separator appears at most once.
    static bool AcceptsText(Kind kind, const QString& text, QChar separator);

    // A change that would make the box's text unacceptable (a paste of
    // "12JA1XYZ" into a digit box) is refused whole and the box keeps its text;
    // a number above the limit becomes the limit.
    State validate(QString& input, int& pos) const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    KeyFilter(QLineEdit* box, Kind kind, std::function<QChar()> separator);
    QChar separator() const;
    QLineEdit* box_;
    Kind kind_;
    std::function<QChar()> separator_;
    int highest_ = -1;  // none
};
