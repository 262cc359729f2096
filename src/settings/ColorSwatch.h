#pragma once
// A small picture box that shows one colour and reports clicks, for the
// callsign background and plot colour swatches.
#include <QFrame>

class ColorSwatch : public QFrame {
    Q_OBJECT
public:
    explicit ColorSwatch(QWidget* parent = nullptr);
    // Colour as the settings store it: 0x00BBGGRR.
    void SetColorValue(quint32 value);
    quint32 ColorValue() const { return value_; }
    QSize sizeHint() const override;

Q_SIGNALS:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    quint32 value_ = 0;
};
