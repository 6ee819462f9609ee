#pragma once

#include <QWidget>

class CustomText;

// The event's description: a centred block 640 wide, the text centred in the body style at size
// 16, at most four lines with an ellipsis.
class EventDescription : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 640;
    static constexpr int kMaxLines = 4;
    static constexpr double kFontSize = 16;

    explicit EventDescription(const QString &description, QWidget *parent = nullptr);

    void setDescription(const QString &description);
    QString description() const;
    CustomText *text() const { return m_text; }

private:
    CustomText *m_text;
};
