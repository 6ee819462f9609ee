#pragma once

#include <QWidget>

// A vertical hairline in a band 1 wide, in gold, from top to bottom.
class CustomVerticalDivider : public QWidget {
    Q_OBJECT
public:
    explicit CustomVerticalDivider(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
