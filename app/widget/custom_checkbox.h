#pragma once

#include <QWidget>

#include <functional>

// A checkbox that shows `value` and, on a tap on it or around it, calls `onChanged` with the
// opposite. It never changes what it shows by itself: the caller sets the new value.
class CustomCheckbox : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBox = 18;
    static constexpr int kTapArea = 24;

    CustomCheckbox(bool value, std::function<void(bool)> onChanged, QWidget *parent = nullptr);

    bool value() const { return m_value; }
    void setValue(bool value);
    QSize sizeHint() const override { return {kTapArea, kTapArea}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void _buildCheckboxWidget(QPainter &painter) const;
    void tap();

    bool m_value;
    std::function<void(bool)> m_onChanged;
    bool m_pressed = false;
};
