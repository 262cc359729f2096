#pragma once
// The check of a window's box table (core/WindowBoxes.h) against the real
// window: every handle of a box whose text is reached by handle (the first
// count) finds a control of its own, and what is written by the handle reads
// back by it.
#include "core/WindowBoxes.h"

#include <QSet>
#include <QString>
#include <QWidget>
#include <gtest/gtest.h>

template <class Id, class Box, class SetText, class Text>
void ExpectEveryBoxHandleReachesItsOwnControl(Box box, SetText setText, Text text, int count = int(Id::IdCount)) {
    QSet<QWidget*> seen;
    for (int i = 0; i < count; ++i) {
        const auto id = Id(i);
        SCOPED_TRACE(ObjectName(id).toStdString());
        QWidget* control = box(id);
        ASSERT_NE(control, nullptr);
        EXPECT_FALSE(seen.contains(control));
        seen.insert(control);
        setText(id, QStringLiteral("7"));
        EXPECT_EQ(text(id), QStringLiteral("7"));
    }
}
