#pragma once

#include <tk/shell/rebuildable.h>

#include <QWidget>

class CustomText;

// The panel's heading: the text of "members-event.title", centred, in the theme's medium title
// style, across `width`.
class MembersTitle : public QWidget, public tk::Rebuildable {
    Q_OBJECT
public:
    static inline const QString kTextKey = QStringLiteral("members-event.title");

    explicit MembersTitle(int width, QWidget *parent = nullptr);
    void rebuild() override;

private:
    void _applyStyle();

    CustomText *_text;
};
