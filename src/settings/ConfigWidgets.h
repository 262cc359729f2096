#pragma once
// Small makers for the configuration window's controls: each gives the
// control its objectName ("Name" or "Name(i)"), caption and tooltip, so the
// tab builders read as lists of controls.
#include "core/WindowBoxes.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QString>
#include <array>
#include <initializer_list>

namespace ConfigWidgets {

inline QString ArrayName(const QString& name, int index) { return ConfigBoxes::ElementName(name, index); }

template <class W>
W* Named(W* w, const QString& name, const QString& tip = QString()) {
    w->setObjectName(name);
    if (!tip.isEmpty()) w->setToolTip(tip);
    return w;
}

inline QCheckBox* Check(QWidget* parent, const QString& name, const QString& caption, const QString& tip = QString()) {
    return Named(new QCheckBox(caption, parent), name, tip);
}
inline QPushButton* Button(QWidget* parent, const QString& name, const QString& caption,
                           const QString& tip = QString()) {
    auto* b = Named(new QPushButton(caption, parent), name, tip);
    b->setAutoDefault(false);
    return b;
}
inline QLineEdit* Text(QWidget* parent, const QString& name, const QString& tip = QString(), bool right = false) {
    auto* e = Named(new QLineEdit(parent), name, tip);
    if (right) e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return e;
}
inline QGroupBox* Frame(QWidget* parent, const QString& name, const QString& title) {
    return Named(new QGroupBox(title, parent), name);
}
inline QLabel* Label(QWidget* parent, const QString& caption, const QString& tip = QString(),
                     const QString& name = QString()) {
    auto* l = new QLabel(caption, parent);
    l->setTextFormat(Qt::PlainText);
    if (!name.isEmpty()) l->setObjectName(name);
    if (!tip.isEmpty()) l->setToolTip(tip);
    return l;
}

// An option array "Name(0)".."Name(N-1)" in one exclusive group; captions
// and tips by index ("" tip for none).
template <std::size_t N>
QButtonGroup* Options(std::array<QRadioButton*, N>& out, QWidget* parent, const QString& name,
                      std::initializer_list<const char*> captions, std::initializer_list<const char*> tips = {}) {
    auto* group = new QButtonGroup(parent);
    group->setExclusive(true);
    auto c = captions.begin();
    auto t = tips.begin();
    for (std::size_t i = 0; i < N; ++i) {
        const QString caption = c != captions.end() ? QString::fromUtf8(*c++) : QString();
        const QString tip = t != tips.end() ? QString::fromUtf8(*t++) : QString();
        out[i] = Named(new QRadioButton(caption, parent), ArrayName(name, int(i)), tip);
        group->addButton(out[i], int(i));
    }
    return group;
}

}  // namespace ConfigWidgets
