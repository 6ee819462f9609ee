#pragma once

#include <QWidget>

// A horizontal hairline in a band 1 high, grey #777777 at 50 %, from edge to edge.
class CustomDivider : public QWidget {
    Q_OBJECT
public:
    explicit CustomDivider(QWidget *parent = nullptr);
    static QColor lineColor();

protected:
    void paintEvent(QPaintEvent *event) override;
};
