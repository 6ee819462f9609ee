#pragma once

#include <QWidget>

// The members panel of the event screen's right column.
class MembersSection : public QWidget {
    Q_OBJECT
public:
    explicit MembersSection(double width, QWidget *parent = nullptr);
};
