#pragma once

#include "widget/custom_text.h"
#include "widget/icon_glyph.h"

#include <QString>
#include <QWidget>

// A floating message as the user reads it: "error: <text>" or "success: <text>", by the glyph
// in front of the text.
inline QString shownMessage(const QWidget *content)
{
    QString kind = QStringLiteral("other");
    if (const auto *glyph = content->findChild<IconGlyph *>()) {
        if (glyph->codePoint() == IconGlyph::kWarning)
            kind = QStringLiteral("error");
        else if (glyph->codePoint() == IconGlyph::kCheck)
            kind = QStringLiteral("success");
    }
    const auto *text = content->findChild<CustomText *>();
    return kind + QStringLiteral(": ") + (text ? text->text() : QString());
}
